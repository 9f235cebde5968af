// Defines neither tvrxEntryPoint nor tvrxGetApiVersion, just one plain function.
extern "C" int notAModule() { return 0; }
