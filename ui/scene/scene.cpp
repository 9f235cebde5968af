#include "ui/scene/scene.h"

#include <cstdio>

#include "shell/msgprint.h"
#include "shell/unavailable.h"

SceneUiGlobals sceneUiData = sceneUiDefaults();

SceneUiGlobals sceneUiDefaults() { return SceneUiGlobals{}; }

int lliParse(const char* path)
{
    // The plants themselves are read with the landscape commands; here the
    // library is only opened.
    std::FILE* f = path != nullptr ? std::fopen(path, "r") : nullptr;
    if (f == nullptr)
        return 0;
    std::fclose(f);
    return 1;
}

int rprefCommand() { return functionNotAvailable(124); }
int renderPreferencesDialog(int) { return functionNotAvailable(1004); }
int pickCropWindow(CropWindow*) { return functionNotAvailable(1004); }
int statsDialog(StatisticsEntry**, char*, std::size_t, int*) { return functionNotAvailable(125); }
int fogCommand(tvResbuf*) { return functionNotAvailable(147); }
int backgroundCommand(tvResbuf*) { return functionNotAvailable(149); }
int lsnewCommand(tvResbuf*) { return functionNotAvailable(150); }
int lseditCommand(tvResbuf*) { return functionNotAvailable(151); }
int lslibCommand(tvResbuf*) { return functionNotAvailable(152); }

// The landscape texts have no function number of their own.
int lsApiMessage(tvResbuf*)
{
    // The landscape texts come with the landscape commands.
    msgPrint(84, 4);
    return TV_ERROR;
}
