// A small module for the host's tests. How it behaves is chosen when it is
// built: TESTMOD_REFUSE starts by registering a service, a command group
// and a document reactor and then refuses to start; TESTMOD_VERSION gives
// another interface version; TESTMOD_NAME names its service. The normal
// module records its document notifications and entry messages in a log
// that tests read through testmodLog, and defines functions:
//   c:echo (code 7)     gives back its arguments
//   c:void (code 8)     gives back no value
//   c:fail (code 9)     answers an error from the entry
//   c:twice (code 10)   gives back 1, then 2 (the second wins)
//   c:choose (code 11)  runs the dialog "choose" of the dialog file named by
//                       its argument: a list of layers and a toggle; on OK
//                       it makes a POINT on the chosen layer, red when the
//                       toggle is on, and gives back the dialog's status
#include <cstdio>
#include <string>
#include <vector>

#include "tv/kex.h"
#include "tv/tvap.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvrx.h"
#include "tv/tvut.h"

#ifndef TESTMOD_NAME
#define TESTMOD_NAME "TEST_SERVICES"
#endif
#ifndef TESTMOD_VERSION
#define TESTMOD_VERSION TVRX_API_VERSION
#endif

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::vector<std::string> log;

class Reactor : public TvApDocManagerReactor {
public:
    void documentCreated(TvApDocument* d) override { note("created", d); }
    void documentSwitch(TvApDocument* d) override { note("switch", d); }
    void documentDestroyed(TvApDocument* d) override { note("destroyed", d); }
    void documentEnsureCurrent(TvApDocument* d) override { note("ensure", d); }
    void documentLeft(TvApDocument* d) override { note("left", d); }

private:
    static void note(const char* what, TvApDocument* d)
    {
        log.push_back(std::string(what) + " " + std::to_string(d ? d->number() : 0));
    }
};

Reactor* reactor = nullptr;

void noCommand() {}

}  // namespace

EXPORT const std::vector<std::string>* testmodLog() { return &log; }

namespace {

char chosenLayer[64];
char redWanted[4];

void chooseAccept(kex_callback_packet* p)
{
    char position[16];
    kex_get_tile(p->dialog, "layers", position, sizeof position);
    const char* names[] = {"FLOOR", "WALLS"};
    std::snprintf(chosenLayer, sizeof chosenLayer, "%s", names[position[0] == '1' ? 1 : 0]);
    kex_get_tile(p->dialog, "red", redWanted, sizeof redWanted);
    kex_done_dialog(p->dialog, 1);
}

int choose()
{
    const tvResbuf* args = tvedGetArgs();
    if (!args || args->code != TVT_STR)
        return TVRX_RET_ERROR;
    int file = 0;
    if (kex_load_dialog(args->value.text, &file) != TV_NORMAL)
        return TVRX_RET_ERROR;
    kex_hdlg dialog = nullptr;
    int status = 0;
    if (kex_new_dialog("choose", file, nullptr, &dialog) == TV_NORMAL) {
        kex_start_list(dialog, "layers", KEX_LIST_NEW, 0);
        kex_add_list("FLOOR");
        kex_add_list("WALLS");
        kex_end_list();
        kex_set_tile(dialog, "layers", "0");
        kex_action_tile(dialog, "accept", chooseAccept);
        kex_start_dialog(dialog, &status);
    }
    kex_unload_dialog(file);
    if (status == 1) {
        double at[3] = {1, 2, 3};
        tvResbuf* point =
            tvutBuildList(TVT_DXF0, "POINT", 8, chosenLayer, 10, at, 62, redWanted[0] == '1' ? 1 : 256, 0);
        tvdbEntMake(point);
        tvutRelRb(point);
    }
    tvedRetInt(status);
    return TVRX_RET_OK;
}

}  // namespace

EXPORT int testSymbol() { return 42; }

EXPORT int tvrxGetApiVersion() { return TESTMOD_VERSION; }

EXPORT int tvrxEntryPoint(int message, void* packet)
{
    log.push_back("message " + std::to_string(message));
    switch (message) {
    case TVRX_INITIALISE: {
        tvrxRegisterAppMDIAware(packet);
        tvrxRegisterService(TESTMOD_NAME);
        reactor = new Reactor;
        tvapDocManager()->addReactor(reactor);
        auto* stack = static_cast<TvEdCommandStack*>(tvrxSysRegistry()->at("TVRL_REGISTERED_COMMANDS"));
        stack->addCommand("TESTMOD_GROUP", "TESTCMD", "TESTCMD", TV_CMD_MODAL, noCommand);
#ifdef TESTMOD_REFUSE
        // Leaves everything behind: the host must take it away.
        reactor = nullptr;
        return TVRX_RET_ERROR;
#else
        tvrxUnlockApplication(packet);
        return TVRX_RET_OK;
#endif
    }
    case TVRX_DRAWING_LOADED:
        tvedDefun("c:echo", 7);
        tvedDefunEx("c:void", "leer", 8);
        tvedDefun("c:fail", 9);
        tvedDefun("c:twice", 10);
        tvedDefun("c:choose", 11);
        return TVRX_RET_OK;
    case TVRX_INVOKE:
        switch (tvedGetFunCode()) {
        case 7: tvedRetList(tvedGetArgs()); return TVRX_RET_OK;
        case 8: tvedRetVoid(); return TVRX_RET_OK;
        case 9: return TVRX_RET_ERROR;
        case 10:
            tvedRetInt(1);
            tvedRetInt(2);
            return TVRX_RET_OK;
        case 11: return choose();
        }
        return TVRX_RET_ERROR;
    case TVRX_UNLOAD:
        if (reactor) {
            tvapDocManager()->removeReactor(reactor);
            delete reactor;
            reactor = nullptr;
        }
        static_cast<TvEdCommandStack*>(tvrxSysRegistry()->at("TVRL_REGISTERED_COMMANDS"))->removeGroup("TESTMOD_GROUP");
        delete tvrxServiceDictionary()->remove(TESTMOD_NAME);
        return TVRX_RET_OK;
    }
    return TVRX_RET_OK;
}
