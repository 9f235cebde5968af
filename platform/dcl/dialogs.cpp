// Running dialogs without a screen. A dialog is built from its definition
// (prototypes resolved, children in order), given values and actions by
// the module, and played from the steps the script queued for its name:
// each step does what a user's click or typing does, and the tile's action
// (or the dialog's default action) is told with the reason the dialog
// system gives. DCL's rules hold: toggles are "0"/"1", a radio row's value
// is its chosen button's key, lists hold positions, sliders stay within
// their range, and a disabled tile refuses the user.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>

#include "app/hostapp.h"
#include "core/colours.h"
#include "core/filewrite.h"
#include "core/hostcore.h"
#include "core/pngwrite.h"
#include "dcl/dcl.h"
#include "tv/kex.h"
#include "tv/tved.h"
#include "tv/tvhost.h"

namespace tvplat {
// Keeps each dialog as a flat vector of tiles owned by made, and lets both the scripted steps and
// the module's own calls change it. kex_new_dialog resolves a definition and builds the tiles;
// kex_start_dialog takes the oldest step list queued for the name, and play stores a tile's new
// value before fire calls its action, which may call back into the kex_ functions. kex_done_dialog
// and kex_term_dialog only set a flag that the step loop tests. When the loop ends, the tiles are
// copied into records for lastDialog and the dialog is destroyed. Lists and images are filled
// through one shared current tile each, between a start and an end call.
const dcl::File* dialogFile(int handle, std::vector<const dcl::File*>* others);
void noteLineFailure(const std::string& why);
}  // namespace tvplat

// The run-time state of one tile. attributes stay as the definition gave them, while value,
// disabled, list and raster change as the dialog runs.
struct kexTile {
    std::string key;
    std::string type;
    std::map<std::string, std::string> attributes;
    std::string value;
    bool disabled = false;
    // When null, fire falls back to the dialog's default action.
    kex_callback action = nullptr;
    void* clientData = nullptr;
    std::vector<std::string> list;
    kexTile* cluster = nullptr;  // the radio row or column of a radio button
    int width = 0, height = 0;   // image tiles, in pixels
    // One colour number per pixel, row by row, width * height in all; empty for tiles that are not
    // images.
    std::vector<int16_t> raster;
};

struct kexDialog {
    std::string name;
    // Tiles are held by pointer so that cluster, listTile and imageTile stay valid while the
    // vector grows.
    std::vector<std::unique_ptr<kexTile>> tiles;
    kex_callback defaultAction = nullptr;
    bool running = false;
    // Tested between steps; setting it does not interrupt an action that is still executing.
    bool done = false;
    int status = 0;
    // The key of the tile last given the focus by kex_mode_tile; empty until then.
    std::string focus;

    // Tiles without a key cannot be found, even by an empty key. With duplicate keys the first one
    // built wins.
    kexTile* find(const std::string& key)
    {
        for (auto& t : tiles)
            if (!t->key.empty() && t->key == key)
                return t.get();
        return nullptr;
    }
};

namespace {

using namespace tvplat;
using tvhost::DialogStep;

// For each dialog name, one step list per expected run, taken first in, first out.
std::map<std::string, std::deque<std::vector<DialogStep>>> queued;
struct Record {
    int status = 0;
    std::vector<tvhost::TileState> tiles;
};
// The final state of the latest finished run under each name; a later run of the same name
// overwrites it.
std::map<std::string, Record> records;
// Dialogs now inside kex_start_dialog, outermost first. There is more than one when an action
// starts another dialog.
std::vector<kexDialog*> running;
// Owns each dialog from kex_new_dialog until its run ends or the runtime is reset; live accepts
// only handles found here.
std::vector<std::unique_ptr<kexDialog>> made;

// The list and image being filled.
kexTile* listTile = nullptr;
int listOperation = 0;
// The next entry to overwrite; it matters only for KEX_LIST_CHANGE.
size_t listIndex = 0;
kexTile* imageTile = nullptr;
// Vectors drawn into image tiles since the host started.
long vectorsDrawn = 0;

// Bounds the recursion of resolve, so that prototypes naming each other in a circle fail instead
// of exhausting the stack.
constexpr int deepestPrototype = 32;
// The pixels one character cell stands for when an image's width and height are turned into a
// raster.
constexpr int cellWidth = 8, cellHeight = 16;
constexpr int largestImage = 2048;

bool isCluster(const std::string& type)
{
    return type == "radio_row" || type == "radio_column" || type == "boxed_radio_row" || type == "boxed_radio_column";
}

bool isList(const std::string& type) { return type == "list_box" || type == "popup_list"; }

bool isImage(const std::string& type) { return type == "image" || type == "image_button"; }

// Reads a numeric attribute. The fallback is used when the attribute is absent, does not start
// with a number, or is infinite or not a number. Text after the number is ignored, so "12abc"
// gives 12.
double number(const kexTile& t, const char* name, double otherwise)
{
    auto it = t.attributes.find(name);
    if (it == t.attributes.end())
        return otherwise;
    char* end = nullptr;
    double v = std::strtod(it->second.c_str(), &end);
    return end != it->second.c_str() && std::isfinite(v) ? v : otherwise;
}

// The dialog's own file is searched first, so its definition hides one of the same name in the
// others; among those, the first in order wins.
const dcl::Definition* findDefinition(const std::string& name, const dcl::File* file,
                                      const std::vector<const dcl::File*>& others)
{
    if (const dcl::Definition* d = file->find(name))
        return d;
    for (const dcl::File* other : others)
        if (const dcl::Definition* d = other->find(name))
            return d;
    return nullptr;
}

// A tile with nothing left to look up: type is a built-in one, and children are resolved the same
// way.
struct Resolved {
    std::string type;
    std::map<std::string, std::string> attributes;
    std::vector<Resolved> children;
};

// A tile with its prototype chain resolved: the built-in type, the
// attributes (its own over its prototypes'), the prototypes' children
// then its own.
bool resolve(const dcl::Tile& tile, const dcl::File* file, const std::vector<const dcl::File*>& others, int depth,
             Resolved* out)
{
    // Both a prototype link and a step down to a child add one to the depth, so the limit covers
    // nesting as well as prototype chains.
    if (depth > deepestPrototype)
        return false;
    if (dcl::isBuiltInTile(tile.prototype)) {
        out->type = tile.prototype;
    } else {
        const dcl::Definition* d = findDefinition(tile.prototype, file, others);
        // The prototype is resolved into the same out, so its attributes and children are in place
        // before this tile's are added. On failure out may be half filled, and the caller must
        // drop it.
        if (!d || !resolve(d->tile, file, others, depth + 1, out))
            return false;
    }
    // Overwriting by name lets the nearer definition win: a prototype with width 10 used by a tile
    // with width 20 gives 20.
    for (const dcl::Attribute& a : tile.attributes)
        out->attributes[a.name] = a.value;
    for (const dcl::Tile& child : tile.children) {
        Resolved r;
        if (!resolve(child, file, others, depth + 1, &r))
            return false;
        out->children.push_back(std::move(r));
    }
    return true;
}

// Appends the tile and then its descendants to the dialog's flat list, parents before children.
// cluster is the nearest enclosing radio row or column, or null.
void build(kexDialog* d, const Resolved& r, kexTile* cluster)
{
    auto tile = std::make_unique<kexTile>();
    tile->type = r.type;
    tile->attributes = r.attributes;
    auto key = r.attributes.find("key");
    if (key != r.attributes.end())
        tile->key = key->second;
    auto value = r.attributes.find("value");
    if (value != r.attributes.end())
        tile->value = value->second;
    auto enabled = r.attributes.find("is_enabled");
    // Only the exact text "false" disables a tile; a missing attribute leaves it enabled.
    tile->disabled = enabled != r.attributes.end() && enabled->second == "false";
    // Normalised here so that later code can compare with "1" and "0" alone; an absent value
    // becomes "0".
    if (r.type == "toggle" || r.type == "radio_button")
        tile->value = tile->value == "1" ? "1" : "0";
    if (r.type == "radio_button")
        tile->cluster = cluster;
    auto list = r.attributes.find("list");
    if (list != r.attributes.end()) {
        std::string text = list->second;
        size_t start = 0;
        // Splits at newlines and keeps empty entries: "a\nb" gives two, "a\n" gives "a" and an
        // empty one, and an empty text gives one empty entry. The <= is what lets the text after a
        // final newline be added.
        while (start <= text.size()) {
            size_t nl = text.find('\n', start);
            tile->list.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
            if (nl == std::string::npos)
                break;
            start = nl + 1;
        }
    }
    if (isImage(r.type)) {
        double w = number(*tile, "width", 10), h = number(*tile, "height", 0);
        double aspect = number(*tile, "aspect_ratio", 0);
        // A missing height comes from the aspect ratio, worked out in pixels and turned back into
        // rows. With width 10 and ratio 2 it is 10 * 8 / 2 / 16 = 2.5 rows, which is 40 pixels
        // under a width of 80. Without a ratio it is 3 rows, or 48 pixels.
        if (h <= 0)
            h = aspect > 0 ? w * cellWidth / aspect / cellHeight : 3;
        // At least one pixel each way, so the raster is never empty, and at most largestImage, so
        // a definition cannot ask for unbounded memory.
        tile->width = std::clamp(static_cast<int>(w * cellWidth), 1, largestImage);
        tile->height = std::clamp(static_cast<int>(h * cellHeight), 1, largestImage);
        tile->raster.assign(static_cast<size_t>(tile->width) * static_cast<size_t>(tile->height),
                            static_cast<int16_t>(KEX_COLOR_DIALOG_BACKGROUND));
    }
    // Taken before the move, because tile is empty afterwards; the object itself does not move.
    kexTile* self = tile.get();
    d->tiles.push_back(std::move(tile));
    // Passing cluster on through tiles that are not clusters lets a button inside a plain column
    // still belong to the radio row around that column.
    for (const Resolved& child : r.children)
        build(d, child, isCluster(r.type) ? self : cluster);
    // Runs after the recursion because the buttons exist only then. A row that states no value
    // takes the key of a button that starts at "1"; a value stated by the row is kept.
    if (isCluster(r.type) && self->value.empty()) {
        for (auto& t : d->tiles)
            if (t->cluster == self && t->value == "1")
                self->value = t->key;
    }
}

// The handle is compared with the owned pointers and not read through, so looking up a dialog
// already destroyed touches no freed memory.
kexDialog* live(kex_hdlg dialog)
{
    for (auto& d : made)
        if (d.get() == dialog)
            return d.get();
    setErrno(TV_ERRNO_BAD_ARGUMENT);
    return nullptr;
}

// The shared lookup behind the calls that take a dialog and a key. A dead dialog or an unknown key
// sets the errno; a null key returns null without setting it.
kexTile* tileOf(kex_hdlg dialog, const char* key)
{
    kexDialog* d = live(dialog);
    if (!d || !key)
        return nullptr;
    kexTile* t = d->find(key);
    if (!t)
        setErrno(TV_ERRNO_BAD_ARGUMENT);
    return t;
}

// Sets a value by DCL's rules; the value as it then stands.
std::string applyValue(kexDialog* d, kexTile* t, const std::string& value)
{
    // Anything other than "1" counts as off, so the stored value keeps to the two forms that Click
    // and Expect compare.
    if (t->type == "toggle") {
        t->value = value == "1" ? "1" : "0";
    } else if (t->type == "radio_button") {
        t->value = value == "1" ? "1" : "0";
        // Turning a button on turns off the others of its cluster and gives the cluster that key,
        // which keeps the two views of the choice in step.
        if (t->cluster && t->value == "1") {
            for (auto& other : d->tiles)
                if (other->cluster == t->cluster && other.get() != t)
                    other->value = "0";
            t->cluster->value = t->key;
        }
    } else if (isCluster(t->type)) {
        // The same choice made from the row's side: the button whose key equals the value goes on
        // and the rest go off.
        for (auto& other : d->tiles)
            if (other->cluster == t)
                other->value = other->key == value ? "1" : "0";
        t->value = value;
    } else if (t->type == "slider") {
        double lo = number(*t, "min_value", 0), hi = number(*t, "max_value", 10000);
        // std::clamp needs its lower bound first, so a range written backwards is swapped.
        if (lo > hi)
            std::swap(lo, hi);
        char* end = nullptr;
        double v = std::strtod(value.c_str(), &end);
        // Text that does not start with a finite number puts the slider at its low end.
        if (end == value.c_str() || !std::isfinite(v))
            v = lo;
        // Clamped, then rounded to a whole number: in a range of 0 to 100, "12.6" is stored as
        // "13" and "250" as "100".
        long n = std::lround(std::clamp(v, lo, hi));
        t->value = std::to_string(n);
    } else {
        t->value = value;
    }
    return t->value;
}

// Tells the module about a tile. The tile's value must be stored before the call, since the packet
// carries it as it stands now. x and y are zero unless the step gave a point in an image.
void fire(kexDialog* d, kexTile* t, int reason, long x = 0, long y = 0)
{
    kex_callback action = t->action ? t->action : d->defaultAction;
    if (!action) {
        // Without an action, OK and Cancel end the dialog as the system does.
        bool cancel = t->attributes.count("is_cancel") && t->attributes["is_cancel"] == "true";
        if (t->key == "accept")
            kex_done_dialog(d, KEX_DLGOK);
        else if (cancel || t->key == "cancel")
            kex_done_dialog(d, KEX_DLGCANCEL);
        return;
    }
    std::string value = t->value;
    // The action gets a private, writable copy. It stays unchanged if the action sets this tile
    // again, writing to it does not alter the tile, and it is gone once fire returns.
    std::vector<char> text(value.begin(), value.end());
    text.push_back('\0');
    kex_callback_packet packet{};
    packet.dialog = d;
    packet.tile = t;
    packet.value = text.data();
    packet.client_data = t->clientData;
    packet.reason = reason;
    packet.x = x;
    packet.y = y;
    try {
        action(&packet);
    } catch (...) {
        // An exception is stopped here and recorded as a failure, so the step loop and the
        // clean-up in kex_start_dialog still run.
        noteLineFailure("an exception left the action of the tile " + t->key);
    }
}

std::string describe(const DialogStep& s) { return tvhost::describeStep(s); }

// Checks a list value made of positions from 0 separated by blanks. For three entries, "0 2"
// passes only with multiple_select, "3" is past the end, and an empty value means nothing is
// selected.
bool positionsValid(const kexTile& t, const std::string& value)
{
    if (value.empty())
        return true;
    size_t start = 0;
    bool multiple = t.attributes.count("multiple_select") && t.attributes.at("multiple_select") == "true";
    int count = 0;
    while (start < value.size()) {
        size_t blank = value.find(' ', start);
        std::string part = value.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
        // Repeated, leading or trailing blanks give empty parts, which are skipped and not
        // counted.
        if (!part.empty()) {
            char* end = nullptr;
            long n = std::strtol(part.c_str(), &end, 10);
            if (*end || n < 0 || static_cast<size_t>(n) >= t.list.size())
                return false;
            ++count;
        }
        if (blank == std::string::npos)
            break;
        start = blank + 1;
    }
    return multiple || count <= 1;
}

// Gives 0xRRGGBB. The named colours are matched first, and any other number outside 0 to 255 is
// drawn in the grey of the dialog background, so tciColour is asked only about 0 to 255.
uint32_t paletteColour(int c)
{
    switch (c) {
    case KEX_COLOR_GRAPHICS_BACKGROUND: return 0x000000;
    case KEX_COLOR_DIALOG_BACKGROUND: return 0xC0C0C0;
    case KEX_COLOR_DIALOG_FOREGROUND: return 0x000000;
    case KEX_COLOR_DIALOG_LINE: return 0x808080;
    default: break;
    }
    if (c < 0 || c > 255)
        return 0xC0C0C0;
    return tciColour(c);
}

// The image tile's raster as a PNG, through the host's colours.
bool savePng(const kexTile& t, const std::string& path, std::string* why)
{
    return writeRgbPng(
        path,
        t.width,
        t.height,
        [&t](int y, unsigned char* row) {
            // Fills one row of three bytes per pixel, red first. In a tile 80 wide, pixel 5 of row
            // 2 is read from raster index 165 and written to bytes 15 to 17 of the row.
            for (int x = 0; x < t.width; ++x) {
                uint32_t c = paletteColour(
                    t.raster[static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)]);
                row[static_cast<size_t>(x) * 3] = static_cast<unsigned char>(c >> 16);
                row[static_cast<size_t>(x) * 3 + 1] = static_cast<unsigned char>(c >> 8);
                row[static_cast<size_t>(x) * 3 + 2] = static_cast<unsigned char>(c);
            }
        },
        why);
}

// Writes one line for each tile that has a key, in the order built, such as: key, type, quoted
// value, then "disabled" and the list in brackets where they apply.
void dump(kexDialog* d)
{
    transcriptf("dialog %s\n", d->name.c_str());
    for (auto& t : d->tiles) {
        if (t->key.empty())
            continue;
        std::string line = "  " + t->key + " " + t->type + " \"" + t->value + "\"";
        if (t->disabled)
            line += " disabled";
        if (!t->list.empty()) {
            line += " (";
            for (size_t i = 0; i < t->list.size(); ++i)
                line += (i ? " \"" : "\"") + t->list[i] + "\"";
            line += ")";
        }
        transcript(line + "\n");
    }
}

// One step of the user's. False when it could not be done.
bool play(kexDialog* d, const DialogStep& s)
{
    // Records the reason with the step's own text and gives the false that play returns.
    // kex_start_dialog does not look at that result, so the steps after a failed one still run.
    auto failStep = [&](const std::string& why) {
        noteLineFailure("dialog " + d->name + ": " + describe(s) + ": " + why);
        return false;
    };
    kexTile* t = nullptr;
    // These three act on the whole dialog and leave t null, so their cases must not use it.
    bool needsTile = s.kind != DialogStep::Done && s.kind != DialogStep::Cancel && s.kind != DialogStep::Dump;
    if (needsTile) {
        t = d->find(s.key);
        if (!t)
            return failStep("the dialog has no tile " + s.key);
    }
    // Only steps that stand for the user's input are refused on a disabled tile; checks and image
    // saving still work there. A disabled row also disables its buttons.
    bool input = s.kind == DialogStep::Set || s.kind == DialogStep::Click || s.kind == DialogStep::Pick ||
                 s.kind == DialogStep::DoubleClick || s.kind == DialogStep::Drag || s.kind == DialogStep::ImageClick;
    if (input && (t->disabled || (t->cluster && t->cluster->disabled)))
        return failStep("the tile is disabled");
    switch (s.kind) {
    case DialogStep::Set:
        // Stricter than applyValue, which would quietly turn a mistyped value into "0".
        if (t->type == "toggle" && s.value != "0" && s.value != "1")
            return failStep("a toggle takes \"0\" or \"1\"");
        if (isList(t->type) && !positionsValid(*t, s.value))
            return failStep("no such entry in the list");
        if (isCluster(t->type)) {
            kexTile* button = d->find(s.value);
            if (!button || button->cluster != t)
                return failStep("the row has no button " + s.value);
            if (button->disabled)
                return failStep("the button is disabled");
            // Set on a row names a button by key. Going through the button clears its neighbours
            // and updates the row's value in one place.
            applyValue(d, button, "1");
            // The button is told if it has an action or if the row has none; otherwise the row is
            // told. With no action on either, the default action therefore sees the button.
            fire(d, button->action || !t->action ? button : t, KEX_CBR_SELECT);
            return true;
        }
        if (t->type == "button" || t->type == "text" || t->type == "errtile")
            return failStep("the tile takes no value");
        applyValue(d, t, s.value);
        // An edit box reports the loss of focus, because typed text is delivered when the user
        // leaves the box.
        fire(d, t, t->type == "edit_box" ? KEX_CBR_LOST_FOCUS : KEX_CBR_SELECT);
        return true;
    case DialogStep::Click:
        if (t->type == "toggle") {
            applyValue(d, t, t->value == "1" ? "0" : "1");
        } else if (t->type == "radio_button") {
            applyValue(d, t, "1");
            // A button without its own action passes the click to its row. By then applyValue has
            // given the row the chosen key, so the packet carries that key and not "1".
            if (!t->action && t->cluster && t->cluster->action) {
                fire(d, t->cluster, KEX_CBR_SELECT);
                return true;
            }
        } else if (t->type != "button" && t->type != "image_button") {
            return failStep("a " + t->type + " is not clicked");
        }
        fire(d, t, KEX_CBR_SELECT);
        return true;
    case DialogStep::Pick:
    case DialogStep::DoubleClick:
        // Must come before the list test, which would refuse an image. It sends the point and
        // leaves the value alone.
        if (isImage(t->type) && s.kind == DialogStep::DoubleClick) {
            fire(d, t, KEX_CBR_DOUBLE_CLICK, s.x, s.y);
            return true;
        }
        if (!isList(t->type))
            return failStep("a " + t->type + " has no entries to pick");
        if (!positionsValid(*t, s.value))
            return failStep("no such entry in the list");
        t->value = s.value;
        fire(d, t, s.kind == DialogStep::Pick ? KEX_CBR_SELECT : KEX_CBR_DOUBLE_CLICK);
        return true;
    case DialogStep::Drag:
        if (t->type != "slider")
            return failStep("only a slider is dragged");
        applyValue(d, t, s.value);
        fire(d, t, KEX_CBR_DRAG);
        return true;
    case DialogStep::ImageClick:
        if (t->type != "image_button")
            return failStep("only an image button is clicked at a point");
        fire(d, t, KEX_CBR_SELECT, s.x, s.y);
        return true;
    case DialogStep::Expect:
        // An exact text comparison with the stored form, so a slider set to "12.6" within its
        // range is expected as "13".
        if (t->value != s.value)
            return failStep("the value is \"" + t->value + "\"");
        return true;
    case DialogStep::ExpectMode:
        // Mode "2" asks where the focus is; otherwise the step expects "1" for disabled or "0" for
        // enabled.
        if (s.value == "2") {
            if (d->focus != t->key)
                return failStep("the focus is on \"" + d->focus + "\"");
            return true;
        }
        if ((t->disabled ? "1" : "0") != s.value)
            return failStep(std::string("the tile is ") + (t->disabled ? "disabled" : "enabled"));
        return true;
    case DialogStep::ExpectList:
        if (t->list != s.list)
            return failStep("the list holds " + std::to_string(t->list.size()) + " other entries");
        return true;
    // Here x carries the status to end with, not a coordinate.
    case DialogStep::Done: kex_done_dialog(d, static_cast<int>(s.x)); return true;
    case DialogStep::Cancel:
        // The first tile marked is_cancel is fired like a click, so an action on it, or the
        // default action, decides whether the dialog ends. Only a dialog without such a tile is
        // ended directly.
        for (auto& tile : d->tiles)
            if (tile->attributes.count("is_cancel") && tile->attributes["is_cancel"] == "true") {
                fire(d, tile.get(), KEX_CBR_SELECT);
                return true;
            }
        kex_done_dialog(d, KEX_DLGCANCEL);
        return true;
    case DialogStep::SaveImage: {
        if (!isImage(t->type))
            return failStep("the tile is not an image");
        std::string why;
        if (!savePng(*t, s.value, &why))
            return failStep(why);
        return true;
    }
    case DialogStep::Dump: dump(d); return true;
    }
    return false;
}

}  // namespace

namespace tvplat {

// Destroys all dialogs, so handles given out before are dead afterwards. The list and image
// pointers are cleared with them because they point into those tiles.
void dialogRuntimeReset()
{
    queued.clear();
    records.clear();
    running.clear();
    made.clear();
    listTile = imageTile = nullptr;
    vectorsDrawn = 0;
}

// Gives one reason for each step list no dialog took, then empties the queue so that leftovers
// cannot be played by a dialog started later.
std::vector<std::string> dialogLineEnd()
{
    std::vector<std::string> reasons;
    for (const auto& q : queued)
        for (size_t i = 0; i < q.second.size(); ++i)
            reasons.push_back("the steps queued for the dialog " + q.first + " were not taken");
    queued.clear();
    return reasons;
}

}  // namespace tvplat

long tvhost::imageVectorsDrawn() { return vectorsDrawn; }

// Returns false and leaves both outputs untouched when no dialog of that name has finished. Either
// output may be null if it is not wanted.
bool tvhost::lastDialog(const std::string& dialogName, int* status, std::vector<TileState>* tiles)
{
    auto it = records.find(dialogName);
    if (it == records.end())
        return false;
    if (status)
        *status = it->second.status;
    if (tiles)
        *tiles = it->second.tiles;
    return true;
}

// Each call supplies one run: two calls for the same name serve its next two starts in that order.
void tvhost::queueDialog(const std::string& dialogName, const std::vector<DialogStep>& steps)
{
    queued[dialogName].push_back(steps);
}

// Writes the step in script form for failure messages; the entries of an expected list are
// shortened to "...".
std::string tvhost::describeStep(const DialogStep& s)
{
    switch (s.kind) {
    case DialogStep::Set: return "(set \"" + s.key + "\" \"" + s.value + "\")";
    case DialogStep::Click: return "(click \"" + s.key + "\")";
    case DialogStep::Pick: return "(pick \"" + s.key + "\" \"" + s.value + "\")";
    case DialogStep::DoubleClick: return "(dclick \"" + s.key + "\" \"" + s.value + "\")";
    case DialogStep::Drag: return "(drag \"" + s.key + "\" \"" + s.value + "\")";
    case DialogStep::ImageClick:
        return "(image-click \"" + s.key + "\" " + std::to_string(s.x) + " " + std::to_string(s.y) + ")";
    case DialogStep::Expect: return "(expect \"" + s.key + "\" \"" + s.value + "\")";
    case DialogStep::ExpectMode: return "(expect-mode \"" + s.key + "\" " + s.value + ")";
    case DialogStep::ExpectList: return "(expect-list \"" + s.key + "\" ...)";
    case DialogStep::Done: return "(done " + std::to_string(s.x) + ")";
    case DialogStep::Cancel: return "(cancel)";
    case DialogStep::SaveImage: return "(save-image \"" + s.key + "\" \"" + s.value + "\")";
    case DialogStep::Dump: return "(dump)";
    }
    return "(?)";
}

using namespace tvplat;

// Creates the dialog without starting it, so the module can set values, lists and actions first.
// Everything is resolved before the object is made, so a failure adds nothing to made and leaves
// the handle null.
int kex_new_dialog(const char* name, int file, kex_callback defaultAction, kex_hdlg* dialog)
{
    if (!name || !dialog) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    *dialog = nullptr;
    std::vector<const dcl::File*> others;
    const dcl::File* f = dialogFile(file, &others);
    if (!f) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    const dcl::Definition* def = findDefinition(name, f, others);
    Resolved r;
    // A name that leads to some other kind of tile, such as a shared prototype, is reported as not
    // found too.
    if (!def || !resolve(def->tile, f, others, 0, &r) || r.type != "dialog") {
        setErrno(TV_ERRNO_NOT_FOUND);
        return TV_ERROR;
    }
    auto d = std::make_unique<kexDialog>();
    d->name = name;
    d->defaultAction = defaultAction;
    build(d.get(), r, nullptr);
    *dialog = d.get();
    made.push_back(std::move(d));
    return TV_NORMAL;
}

// Plays the whole dialog before returning and then destroys it, so the handle serves for one run.
// A dead handle or a dialog already running is refused with a cancel status.
int kex_start_dialog(kex_hdlg dialog, int* status)
{
    kexDialog* d = live(dialog);
    if (!d || d->running) {
        if (status)
            *status = KEX_DLGCANCEL;
        return TV_ERROR;
    }
    d->running = true;
    running.push_back(d);
    // Kept so the exact earlier value can be put back. An inner dialog then leaves the dialog bit
    // set for the outer one still running.
    int active = varShort("CMDACTIVE");
    setVarShort("CMDACTIVE", active | TV_CMDACTIVE_DIALOG);
    auto found = queued.find(d->name);
    if (found == queued.end() || found->second.empty()) {
        noteLineFailure("the dialog " + d->name + " was started and no steps were queued for it");
        d->done = true;
        d->status = KEX_DLGCANCEL;
    } else {
        // The steps are moved out and the queue entry is dropped before anything is played. An
        // action may start another dialog of the same name, which changes the queue and could
        // invalidate found.
        std::vector<DialogStep> steps = std::move(found->second.front());
        found->second.pop_front();
        if (found->second.empty())
            queued.erase(found);
        size_t i = 0;
        for (; i < steps.size() && !d->done; ++i)
            play(d, steps[i]);
        // Goes on from where the first loop stopped. After (click "accept") ends the dialog, a
        // remaining (set ...) is reported as not reached, while a remaining (expect ...) is still
        // checked against the final tiles.
        for (; i < steps.size(); ++i)
            if (steps[i].kind != DialogStep::Expect && steps[i].kind != DialogStep::ExpectMode &&
                steps[i].kind != DialogStep::ExpectList && steps[i].kind != DialogStep::Dump)
                noteLineFailure("dialog " + d->name + " ended before the step " + describeStep(steps[i]));
            else
                play(d, steps[i]);
        // Running out of steps does not close a dialog by itself; it is recorded as a failure and
        // counted as cancelled.
        if (!d->done) {
            noteLineFailure("the dialog " + d->name + " is still open after its steps");
            d->status = KEX_DLGCANCEL;
        }
    }
    setVarShort("CMDACTIVE", active);
    running.erase(std::remove(running.begin(), running.end(), d), running.end());
    // The state is copied out because the tiles are destroyed below; lastDialog reads only this
    // copy.
    Record& record = records[d->name];
    record.status = d->status;
    record.tiles.clear();
    for (auto& tile : d->tiles) {
        tvhost::TileState state;
        state.key = tile->key;
        state.type = tile->type;
        state.value = tile->value;
        state.disabled = tile->disabled;
        state.focus = !tile->key.empty() && tile->key == d->focus;
        state.list = tile->list;
        state.width = tile->width;
        state.height = tile->height;
        state.raster = tile->raster;
        record.tiles.push_back(std::move(state));
    }
    if (status)
        *status = d->status;
    // An action may have opened a list or image and not closed it. The pointer must be dropped
    // while the tiles can still be scanned, or later kex_add_list or drawing calls would write to
    // freed memory.
    if (listTile && std::any_of(d->tiles.begin(), d->tiles.end(), [](auto& t) { return t.get() == listTile; }))
        listTile = nullptr;
    if (imageTile && std::any_of(d->tiles.begin(), d->tiles.end(), [](auto& t) { return t.get() == imageTile; }))
        imageTile = nullptr;
    // Destroys the dialog and its tiles; d, the module's handle and any tile handles must not be
    // used from here on.
    made.erase(std::remove_if(made.begin(), made.end(), [&](auto& m) { return m.get() == d; }), made.end());
    return TV_NORMAL;
}

// Only marks the end: the calling action runs on to its return, and the step loop then stops. A
// second call replaces the status.
int kex_done_dialog(kex_hdlg dialog, int status)
{
    kexDialog* d = live(dialog);
    if (!d)
        return TV_ERROR;
    d->done = true;
    d->status = status;
    return TV_NORMAL;
}

// Marks all nested dialogs as cancelled. Each leaves its own step loop as control returns to it,
// the innermost first.
int kex_term_dialog()
{
    for (kexDialog* d : running) {
        d->done = true;
        d->status = KEX_DLGCANCEL;
    }
    return TV_NORMAL;
}

// Passing a null action removes the tile's own, after which fire uses the default action.
int kex_action_tile(kex_hdlg dialog, const char* key, kex_callback action)
{
    kexTile* t = tileOf(dialog, key);
    if (!t)
        return TV_ERROR;
    t->action = action;
    return TV_NORMAL;
}

int kex_client_data_tile(kex_hdlg dialog, const char* key, void* data)
{
    kexTile* t = tileOf(dialog, key);
    if (!t)
        return TV_ERROR;
    t->clientData = data;
    return TV_NORMAL;
}

// Sets the value without firing an action, and works on disabled tiles too, since only the user's
// steps are refused there.
int kex_set_tile(kex_hdlg dialog, const char* key, const char* value)
{
    kexTile* t = tileOf(dialog, key);
    if (!t || !value)
        return TV_ERROR;
    applyValue(live(dialog), t, value);
    return TV_NORMAL;
}

namespace {

// Cuts the text to fit and always ends it: "abcdef" into size 4 gives "abc". size must be at least
// 1, which the callers check first.
void copyOut(const std::string& text, char* out, int size)
{
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

int kex_get_tile(kex_hdlg dialog, const char* key, char* value, int size)
{
    kexTile* t = tileOf(dialog, key);
    if (!t || !value || size <= 0)
        return TV_ERROR;
    copyOut(t->value, value, size);
    return TV_NORMAL;
}

// Reads the tile handle directly, without a lookup, so its dialog must still exist. Attributes
// keep their defined text: asking for "value" gives the starting value, not the one set since.
int kex_get_attr_string(kex_htile tile, const char* attribute, char* value, int size)
{
    if (!tile || !attribute || !value || size <= 0)
        return TV_ERROR;
    // Answered from the tile itself, so a tile without a key gives an empty text and success,
    // where another missing attribute gives an error.
    if (std::string(attribute) == "key") {
        copyOut(tile->key, value, size);
        return TV_NORMAL;
    }
    auto it = tile->attributes.find(attribute);
    if (it == tile->attributes.end()) {
        value[0] = '\0';
        return TV_ERROR;
    }
    copyOut(it->second, value, size);
    return TV_NORMAL;
}

int kex_get_attr(kex_hdlg dialog, const char* key, const char* attribute, char* value, int size)
{
    kexTile* t = tileOf(dialog, key);
    return t ? kex_get_attr_string(t, attribute, value, size) : TV_ERROR;
}

int kex_mode_tile(kex_hdlg dialog, const char* key, int mode)
{
    kexTile* t = tileOf(dialog, key);
    // Modes in the range other than enable, disable and set focus are accepted and change nothing.
    if (!t || mode < KEX_MODE_ENABLE || mode > KEX_MODE_FLIP)
        return TV_ERROR;
    if (mode == KEX_MODE_ENABLE)
        t->disabled = false;
    else if (mode == KEX_MODE_DISABLE)
        t->disabled = true;
    else if (mode == KEX_MODE_SETFOCUS)
        live(dialog)->focus = t->key;
    return TV_NORMAL;
}

// Opens a list for kex_add_list; opening another replaces it as the current one. KEX_LIST_NEW
// empties the list at once, before any entry is added.
int kex_start_list(kex_hdlg dialog, const char* key, int operation, int index)
{
    kexTile* t = tileOf(dialog, key);
    if (!t || !isList(t->type) || operation < KEX_LIST_CHANGE || operation > KEX_LIST_NEW)
        return TV_ERROR;
    // index is used only when changing, and must then name an existing entry.
    if (operation == KEX_LIST_CHANGE && (index < 0 || static_cast<size_t>(index) >= t->list.size()))
        return TV_ERROR;
    if (operation == KEX_LIST_NEW)
        t->list.clear();
    listTile = t;
    listOperation = operation;
    listIndex = operation == KEX_LIST_CHANGE ? static_cast<size_t>(index) : t->list.size();
    return TV_NORMAL;
}

int kex_add_list(const char* text)
{
    if (!listTile || !text)
        return TV_ERROR;
    // Changing overwrites entry after entry and appends once past the end: with a, b, c opened at
    // index 2, adding x and then y gives a, b, x, y.
    if (listOperation == KEX_LIST_CHANGE && listIndex < listTile->list.size())
        listTile->list[listIndex++] = text;
    else
        listTile->list.push_back(text);
    return TV_NORMAL;
}

int kex_end_list()
{
    if (!listTile)
        return TV_ERROR;
    listTile = nullptr;
    return TV_NORMAL;
}

// The casts lose nothing, because build keeps both sizes between 1 and largestImage.
int kex_dimensions_tile(kex_hdlg dialog, const char* key, short* width, short* height)
{
    kexTile* t = tileOf(dialog, key);
    if (!t || !isImage(t->type) || !width || !height)
        return TV_ERROR;
    *width = static_cast<short>(t->width);
    *height = static_cast<short>(t->height);
    return TV_NORMAL;
}

// Makes the tile the target of the fill and vector calls. The raster is not cleared, so new
// drawing goes over what is there.
int kex_start_image(kex_hdlg dialog, const char* key)
{
    kexTile* t = tileOf(dialog, key);
    if (!t || !isImage(t->type))
        return TV_ERROR;
    imageTile = t;
    return TV_NORMAL;
}

namespace {

// Drops points outside the raster, so callers may pass any position. imageTile must be set, which
// the callers check.
void plot(int x, int y, int color)
{
    if (x >= 0 && y >= 0 && x < imageTile->width && y < imageTile->height)
        imageTile->raster[static_cast<size_t>(y) * static_cast<size_t>(imageTile->width) + static_cast<size_t>(x)] =
            static_cast<int16_t>(color);
}

}  // namespace

int kex_fill_image(int x, int y, int width, int height, int color)
{
    if (!imageTile)
        return TV_ERROR;
    // The rectangle is cut to the raster before the loops: x -5 with width 10 fills columns 0 to
    // 4. A negative width or height counts as zero and fills nothing.
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(x + std::max(width, 0), imageTile->width);
    int y1 = std::min(y + std::max(height, 0), imageTile->height);
    for (int j = y0; j < y1; ++j)
        for (int i = x0; i < x1; ++i)
            plot(i, j, color);
    return TV_NORMAL;
}

int kex_vector_image(int x1, int y1, int x2, int y2, int color)
{
    if (!imageTile)
        return TV_ERROR;
    // Counts calls made on an open image, even when no point falls inside the raster.
    ++vectorsDrawn;
    // Clipped to the raster first, so that a far end costs nothing.
    long limit = 4L * largestImage;
    // With ends held to 8192 either way, the differences and error terms below fit an int and the
    // loop plots at most 16385 points.
    x1 = static_cast<int>(std::clamp<long>(x1, -limit, limit));
    x2 = static_cast<int>(std::clamp<long>(x2, -limit, limit));
    y1 = static_cast<int>(std::clamp<long>(y1, -limit, limit));
    y2 = static_cast<int>(std::clamp<long>(y2, -limit, limit));
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    // Bresenham's line with one error term for all directions; sx and sy give the way to walk.
    // From (0,0) to (3,1), err starts at 3 - 1 = 2 and the points are (0,0), (1,0), (2,1) and
    // (3,1).
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1, err = dx + dy;
    for (;;) {
        plot(x1, y1, color);
        // Tested after plotting, so both ends are drawn and a line of zero length gives one point.
        if (x1 == x2 && y1 == y2)
            break;
        // Both tests use the value from before either change, so that a single pass can step in x
        // and y together for a diagonal move.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
    return TV_NORMAL;
}

int kex_end_image()
{
    if (!imageTile)
        return TV_ERROR;
    imageTile = nullptr;
    return TV_NORMAL;
}
