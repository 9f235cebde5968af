// tvrl: the Tavrel host program.
#include <iostream>

#include "session.h"

// Parses the arguments and hands them to runProgram, whose status becomes the exit status; usage
// errors go to standard error, requested help to standard output.
int main(int argc, char** argv)
{
    tvrl::Options options;
    bool help = false;
    std::string error;
    if (!tvrl::parseOptions(argc, argv, &options, &help, &error)) {
        std::cerr << "tvrl: " << error << "\n" << tvrl::usage();
        return tvrl::ExitUsage;
    }
    if (help) {
        std::cout << tvrl::usage();
        return tvrl::ExitOk;
    }
    return tvrl::runProgram(options);
}
