// The older product's shots: a SHOT insert names a scene and either its
// camera (kind "C", the view) or one of its lights (kind "L"). The shots
// of one scene become one scene record. All of them are read and checked
// first; only then are the scenes made and the shots erased, so that a
// refusal on a later shot loses none of the earlier ones.
#include <string>
#include <vector>

#include "drawingdata/olderblocks.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/scenes.h"
#include "shell/msgprint.h"
#include "shell/namelist.h"
#include "shell/report.h"
#include "shell/strings.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

struct ShotRecord {
    std::string scene;
    std::string view;
    std::vector<std::string> handles;
};

ShotRecord& shotOf(std::vector<ShotRecord>* shots, const std::string& scene)
{
    for (ShotRecord& s : *shots)
        if (s.scene == scene)
            return s;
    shots->push_back(ShotRecord{scene, "", {}});
    return shots->back();
}

std::string upper(const std::string& text)
{
    char buffer[olderNameSize];
    olderNameCopy(buffer, text.c_str());
    return buffer;
}

// The first three attributes of a shot: kind, name and scene, each cut to
// 8 characters, the name upper-cased.
void readShot(const tvdsName* insert, std::string out[3])
{
    tvdsName at{};
    if (tvdbEntNext(insert, &at) != TV_NORMAL)
        return;
    for (int n = 0; n < 3 && isAttribute(&at); ++n) {
        std::string text = attribTextNext(&at);
        out[n] = text.substr(0, olderNameSize - 1);
    }
    out[1] = upper(out[1]);
}

}  // namespace

void umbrixShotsConvert(const tvdsName* set)
{
    std::vector<ShotRecord> shots;
    std::vector<tvdsName> erased;
    std::int32_t length = 0;
    tvedSSLength(set, &length);
    for (std::int32_t i = length - 1; i >= 0; --i) {
        tvdsName insert{};
        if (tvedSSName(set, i, &insert) != TV_NORMAL)
            continue;
        std::string shot[3];
        readShot(&insert, shot);
        const std::string& kind = shot[0];
        if (!kind.empty() && kind[0] == 'C') {
            shotOf(&shots, shot[2]).view = shot[1];
        } else if (!kind.empty() && kind[0] == 'L') {
            if (drawingData.lightList == nullptr) {
                // Without lights the shot is kept for a later conversion.
                msgPrint(89, 12);
                continue;
            }
            const tvResbuf* light = nameListFind(drawingData.lightList, shot[1].c_str());
            if (light == nullptr)
                reportInternalError(msgGet(89, 12));
            shotOf(&shots, shot[2]).handles.push_back(nameListValue(light));
        } else {
            reportInternalError("1018");
        }
        erased.push_back(insert);
    }
    // umbrixShotsToScenes
    for (const ShotRecord& s : shots) {
        SceneValues v;
        v.name = upper(s.scene);
        v.view = upper(s.view);
        v.lightMode = lightsListed;
        v.handles = s.handles;
        tvResbuf* xdata = sceneXdataMake(v);
        rcCheck(xdata != nullptr ? sceneRecordMake(xdata) : TV_ERROR);
        tvutRelRb(xdata);
    }
    for (const tvdsName& insert : erased)
        if (tvdbEntDel(&insert) != TV_NORMAL)
            reportInternalError(msgGet(89, 21));
}
