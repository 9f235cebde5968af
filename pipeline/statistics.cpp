// The statistics list: one allocated entry per line, kept sorted by key as
// the entries are made. The list, the kept phase entries, the counters and
// the statistics file are per drawing (pipelineData); they live from one
// RENDER to the next.
#include "pipeline/statistics.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "drawingdata/prefcodes.h"
#include "drawingdata/renderdata.h"
#include "output/outputdriver.h"
#include "output/outputrequest.h"
#include "pipeline/pipeline.h"
#include "pipeline/prefaccess.h"
#include "shell/argmessages.h"
#include "shell/arguments.h"
#include "shell/callcontext.h"
#include "shell/memory.h"
#include "shell/msgprint.h"
#include "shell/resbuf.h"
#include "shell/scopeguard.h"
#include "tv/tved.h"
#include "tv/tvut.h"
#include "ui/scene/scene.h"

namespace {

// Collects what a render reports about itself as a sorted list of timed and text entries, and
// shows, writes or returns that list. Durations are started, stopped and resumed through
// statStart, statElapsed and statRestart, while statsFormat adds the text lines for counts, size
// and settings and appends the list to the statistics file when that is on. statsCommand opens the
// dialog, switches the file on or off, or answers a value list that finds its lines by key, label
// and position. Everything shared sits in pipelineData, so order of insertion and the phase
// pointers must stay consistent with the list.
constexpr int secondsPerDay = 86400;
constexpr int secondsPerHour = 3600;

// Null becomes an empty text. Entries own these copies, and statListFree releases them.
char* dupText(const char* text) { return rendStrDup(text != nullptr ? text : ""); }

void insertSorted(StatisticsEntry** list, StatisticsEntry* e)
{
    StatisticsEntry** link = list;
    // Passing equal keys keeps lines of one key in the order they were added: into keys 1, 3, 3 a
    // new 3 goes last and a 2 goes after the 1. statsFormat's closing blank lines and
    // returnStatisticsList rely on this.
    while (*link != nullptr && (*link)->key <= e->key)
        link = &(*link)->next;
    e->next = *link;
    *link = e;
}

StatisticsEntry* newEntry(StatisticsEntry** list, const char* label, int kind, int key)
{
    auto* e = static_cast<StatisticsEntry*>(rendMalloc(sizeof(StatisticsEntry)));
    // Zeroing leaves text null and seconds at 0, which a duration needs because statElapsed adds
    // to seconds.
    std::memset(e, 0, sizeof *e);
    e->label = dupText(label);
    e->kind = kind;
    e->key = key;
    e->start = std::time(nullptr);
    // Only durations run; for a text entry statElapsed adds nothing.
    e->running = kind == statDuration;
    insertSorted(list, e);
    return e;
}

std::string msgText(int number) { return msgGet(86, number); }

const char* yesNo(bool on) { return on ? msgGet(86, 53) : msgGet(86, 54); }

// The field must be one that prefReadField delivers as an int. On failure the fallback is
// returned, whatever the call left in value.
int prefInt(int field, int fallback)
{
    int value = fallback;
    if (prefReadField(field, &value) != TV_NORMAL)
        return fallback;
    return value;
}

double prefReal(int field, double fallback)
{
    double value = fallback;
    if (prefReadField(field, &value) != TV_NORMAL)
        return fallback;
    return value;
}

// The label is a message number of catalogue 86; label and text are both copied into the new
// entry.
void addLine(int key, int labelNumber, const std::string& text)
{
    statAddText(statisticsList(), msgGet(86, labelNumber), key, text.c_str());
}

// The renderer's name by the renderer kind of the render.
int rendererNameNumber(int kind)
{
    // The results are message numbers of catalogue 86. Kinds 3 and 5 share a name, as
    // returnStatisticsList also counts both as basic; a kind outside 0 to 9 gets the same name as
    // kind 0.
    switch (kind) {
    case 0: return 5;
    case 1: return 6;
    case 2: return 7;
    case 3: return 33;
    case 4: return 9;
    case 5: return 33;
    case 6: return 29;
    case 7: return 30;
    case 8: return 31;
    case 9: return 32;
    default: return 5;
    }
}

void settingsLines()
{
    // Goes by the renderer preference, not by the kind recorded for the render. A type other than
    // the three tested adds no lines.
    int type = prefInt(prefFieldRenderer, rendererBasic);
    const RendererOptions& o = drawingData.options;
    if (type == rendererBasic) {
        addLine(statKeySettings, 55, msgText(o.quality != 0 ? 57 : 56));
    } else if (type == rendererScanLine || type == rendererRayTracer) {
        bool shadow = drawingData.prefs.toggles[toggleShadow] != 0;
        addLine(statKeySettings, 58, yesNo(shadow));
        if (shadow) {
            addLine(statKeySettings, 59, formatText("%.2f", static_cast<double>(o.minBias)));
            addLine(statKeySettings, 60, formatText("%.2f", static_cast<double>(o.maxBias)));
        }
        int aa = o.antiAliasing;
        // Levels 1 to 5 map to messages 74 to 78, so level 3 gives 76; anything else gets 79.
        addLine(statKeySettings, 61, msgText(aa >= 1 && aa <= 5 ? 73 + aa : 79));
        // The adaptive setting and its contrast threshold are listed only from level 3 up.
        // Adaptive 0 to 3 maps to messages 81 to 84, otherwise 85.
        if (aa >= 3) {
            int adaptive = o.adaptive;
            addLine(statKeySettings, 80, msgText(adaptive >= 0 && adaptive <= 3 ? 81 + adaptive : 85));
            addLine(statKeySettings, 86, formatText("%.3f", static_cast<double>(o.contrastThreshold)));
        }
        int sampling = o.textureSampling;
        // Sampling 1 to 3 maps to messages 87 to 89, otherwise 90.
        addLine(statKeySettings, 62, msgText(sampling >= 1 && sampling <= 3 ? 86 + sampling : 90));
        if (type == rendererRayTracer) {
            addLine(statKeySettings, 63, formatText("%d", o.rayDepth));
            addLine(statKeySettings, 91, formatText("%.3f", static_cast<double>(o.rayThreshold)));
        }
    }
}

// A real of the line's text, when it begins with a number.
tvResbuf* leadingNumber(const StatisticsEntry* e)
{
    // A missing number is answered as a nil item, not as a null pointer, because append drops null
    // and the later slots would move up.
    if (e == nullptr || e->kind != statText || e->text == nullptr)
        return tvutBuildList(TVT_NIL, 0);
    char* end = nullptr;
    double v = std::strtod(e->text, &end);
    // end stays at the start when no number could be read; strtod also accepts words for infinity
    // and not-a-number, which isfinite rejects. "640" gives 640.0, an empty text gives nil.
    if (end == e->text || !std::isfinite(v))
        return tvutBuildList(TVT_NIL, 0);
    return tvutBuildList(TVT_REAL, v, 0);
}

tvResbuf* secondsOf(const StatisticsEntry* e)
{
    return e != nullptr ? tvutBuildList(TVT_REAL, e->seconds, 0) : tvutBuildList(TVT_NIL, 0);
}

// Several lines share a key, so the label is compared too, in the catalogue's present wording. The
// first match wins.
const StatisticsEntry* labelled(int key, int labelNumber)
{
    const char* label = msgGet(86, labelNumber);
    for (const StatisticsEntry* e = *statisticsList(); e != nullptr; e = e->next)
        if (e->key == key && e->label != nullptr && std::strcmp(e->label, label) == 0)
            return e;
    return nullptr;
}

// Answers 16 slots whose meaning depends on position, so each value that is not available is
// filled with nil.
int returnStatisticsList()
{
    tvResbuf* head = nullptr;
    tvResbuf** tail = &head;
    auto append = [&tail](tvResbuf* item) {
        if (item == nullptr)
            return;
        *tail = item;
        // Moves to the end of what was just added, so the next item is linked behind it without
        // walking the whole list.
        while (*tail != nullptr)
            tail = &(*tail)->next;
    };
    auto nil = [] { return tvutBuildList(TVT_NIL, 0); };
    const char* file = statisticsFileName();
    append(file[0] != '\0' ? tvutBuildList(TVT_STR, file, 0) : nil());

    const PipelineGlobals& p = pipelineData;
    bool rendered = p.renderStart != 0;
    int kind = p.rendererKind;
    bool kit = kind == 6 || kind == 7;
    bool basic = kind == 5 || kind == 3;
    if (!rendered) {
        // Fifteen nils after the file name keep the length at 16 when nothing has been rendered.
        for (int slot = 2; slot <= 16; ++slot)
            append(nil());
    } else {
        // Kinds 6 and 7 become 1 and 2, kinds 3 and 5 become 0, any other kind -1.
        append(tvutBuildList(TVT_SHORT, kit ? kind - 5 : basic ? 0 : -1, 0));
        // The scene's line and the output file's line follow the
        // renderer's name.
        const StatisticsEntry* e = *statisticsList();
        // Taken by position, so an entry that sorts ahead of these lines would change what the
        // caller receives.
        const StatisticsEntry* second = e != nullptr ? e->next : nullptr;
        const StatisticsEntry* third = second != nullptr ? second->next : nullptr;
        append(second != nullptr && second->text != nullptr ? tvutBuildList(TVT_STR, second->text, 0) : nil());
        // Without an output file line the third entry can be one of statsFormat's blank lines,
        // which the empty label gives away.
        append(third != nullptr && third->label != nullptr && third->label[0] != '\0' && third->text != nullptr
                   ? tvutBuildList(TVT_STR, third->text, 0)
                   : nil());
        StatisticsEntry* const* phase = p.statPhases;
        append(secondsOf(phase[phaseOverall]));
        append(kit ? secondsOf(phase[phaseShadow]) : nil());
        append(secondsOf(phase[phasePreparation]));
        append(kit ? secondsOf(phase[phaseBuilding]) : nil());
        // Slots 8 to 10 hold building, rendering, nil for kinds 6 and 7, and nil, building,
        // rendering for the others.
        append(secondsOf(kit ? phase[phaseRendering] : phase[phaseBuilding]));
        append(kit ? nil() : secondsOf(phase[phaseRendering]));
        append(secondsOf(phase[phaseCleanUp]));
        append(leadingNumber(labelled(statKeyCounts, 35)));
        append(leadingNumber(labelled(statKeyCounts, 36)));
        const StatisticsEntry* height = labelled(statKeySize, 47);
        append(leadingNumber(labelled(statKeySize, 46)));
        append(leadingNumber(height));
        const StatisticsEntry* after = height != nullptr ? height->next : nullptr;
        // Skips the blank lines, so the last slot comes from the next labelled line after the
        // height, or is nil if that text has no leading number.
        while (after != nullptr && after->label != nullptr && after->label[0] == '\0')
            after = after->next;
        append(leadingNumber(after));
    }
    return returnValueList(head, TV_NIL);
}

}  // namespace

StatisticsEntry** statisticsList() { return &pipelineData.statList; }

// Returns a reference so that callers can store the pointer. The entry itself belongs to the list.
StatisticsEntry*& statisticsPhase(int phase) { return pipelineData.statPhases[phase]; }

void setStatisticsRendererKind(int kind) { pipelineData.rendererKind = kind; }

int statisticsRendererKind() { return pipelineData.rendererKind; }

void clearStatisticsCounters()
{
    pipelineData.facets = 0;
    pipelineData.polygons = 0;
}

void countFacet() { ++pipelineData.facets; }

void countPolygons(int n) { pipelineData.polygons += n; }

long statisticsFacets() { return pipelineData.facets; }

long statisticsPolygons() { return pipelineData.polygons; }

const char* statisticsFileName() { return pipelineData.statsFile; }

bool statisticsFileOn() { return pipelineData.statsFileOn != 0; }

StatisticsEntry* statStart(StatisticsEntry** list, const char* label, int key)
{
    return newEntry(list, label, statDuration, key);
}

double statElapsed(StatisticsEntry* entry)
{
    if (entry == nullptr)
        return 0.0;
    // Time is added only while running, so a second call returns the same total. Started at 100
    // and read at 103 gives 3; restarted at 110 and read at 112 gives 5.
    if (entry->running)
        entry->seconds += std::difftime(std::time(nullptr), entry->start);
    entry->running = false;
    return entry->seconds;
}

// Resumes an entry and keeps its accumulated seconds; label and key count only when entry is null
// and a new one is made, so the caller must keep the returned pointer. Stop a running entry with
// statElapsed first, because the new start time replaces the old one.
StatisticsEntry* statRestart(StatisticsEntry** list, StatisticsEntry* entry, const char* label, int key)
{
    if (entry == nullptr)
        return statStart(list, label, key);
    entry->start = std::time(nullptr);
    entry->running = true;
    return entry;
}

StatisticsEntry* statAddText(StatisticsEntry** list, const char* label, int key, const char* text)
{
    StatisticsEntry* e = newEntry(list, label, statText, key);
    e->text = dupText(text);
    return e;
}

void statListFree(StatisticsEntry** list)
{
    while (*list != nullptr) {
        // The link is saved first because the entry holding it is freed below.
        StatisticsEntry* next = (*list)->next;
        rendFreeNull(&(*list)->label);
        rendFreeNull(&(*list)->text);
        rendFree(*list);
        *list = next;
    }
    // The phase pointers refer to entries of this list, so they are cleared with it; otherwise
    // statRestart would write into freed memory. Another list leaves them alone.
    if (list == statisticsList())
        for (StatisticsEntry*& e : pipelineData.statPhases)
            e = nullptr;
}

// A start time other than zero is also the sign that a render has taken place, for
// returnStatisticsList and the heading of the file. renderStatsReset does not clear it.
void statStamp() { pipelineData.renderStart = std::time(nullptr); }

// Takes the seconds already added up, without stopping the clock, so statElapsed must have been
// called on the overall entry before. Fractions are cut off.
void statSetSeconds()
{
    const StatisticsEntry* overall = pipelineData.statPhases[phaseOverall];
    pipelineData.lastSeconds = overall != nullptr ? static_cast<long>(overall->seconds) : 0;
}

long statLastSeconds() { return pipelineData.lastSeconds; }

// Each call adds a full set of lines and removes none, so a list that was already formatted must
// be emptied first.
void statsFormat()
{
    addLine(statKeyRenderer, 34, msgText(rendererNameNumber(pipelineData.rendererKind)));
    addLine(statKeyCounts, 35, formatText("%d", pipelineData.facets));
    addLine(statKeyCounts, 36, formatText("%d", pipelineData.polygons));

    const OutputDriverState& s = outputDrivers();
    const OutputDeviceDesc* d = s.currentDeviceDesc;
    std::string depth;
    long width = 0, height = 0;
    // Size and depth come from the current device's description, or from the file options when the
    // output goes to a file. A missing description gives size 0 by 0.
    if (outputData.outputToFile == 0) {
        std::uint16_t format = d != nullptr ? d->flags & devicePixelFormat : 0;
        if (format == pixelBytes1)
            depth = msgText(37);
        else if (format == pixelBytes3)
            depth = msgText(38);
        else if (format == pixelBytes4)
            depth = msgText(39);
        else
            depth = formatText("%d", d != nullptr ? d->colours & 0x7FFF : 0);
        width = d != nullptr ? d->width : 0;
        height = d != nullptr ? d->height : 0;
        addLine(statKeyColours, 40, msgText(41));
    } else {
        const FileOutputOptions& o = fileOutputOptions();
        width = o.width;
        height = o.height;
        // Depths 8 and 24 use the same messages as the one-byte and three-byte device formats; a
        // depth not listed here shares the four-byte one.
        switch (o.fileDepth) {
        case 1: depth = msgText(44); break;
        case 8: depth = msgText(37); break;
        case 16: depth = msgText(45); break;
        case 24: depth = msgText(38); break;
        default: depth = msgText(39); break;
        }
    }
    addLine(statKeySize, 46, formatText("%d", width));
    addLine(statKeySize, 47, formatText("%d", height));
    addLine(statKeyDepth, 48, depth);

    addLine(statKeySettings, 49, formatText("%d:1", static_cast<int>(drawingData.prefs.subSampling)));
    bool smooth = prefInt(prefFieldSmooth, 0) != 0;
    addLine(statKeySettings, 50, yesNo(smooth));
    if (smooth)
        addLine(statKeySettings, 51, formatText("%.2f", prefReal(prefFieldSmoothingAngle, 0.0)));
    addLine(statKeySettings, 52, yesNo(prefInt(prefFieldFinish, 0) != 0));
    settingsLines();
    addLine(statKeySettings, 64, yesNo(drawingData.options.discardBackFaces != 0));
    addLine(statKeySettings, 65, msgText(drawingData.options.negNormal != 0 ? 66 : 67));
    // Blank lines that separate the groups in print. They are added last because equal keys keep
    // their order of insertion, which puts each one at the end of its group.
    for (int key : {statKeyScene, statKeyOverall, statKeyPhase, statKeyCounts, statKeyColours})
        statAddText(statisticsList(), "", key, "");
    // Comes after all lines are in the list, since the file receives the list as it stands now.
    if (statisticsFileOn())
        writeStatisticsFile(*statisticsList(), statisticsFileName());
}

// Frees the entries, switches the file off and forgets its name. The start time and the last
// render's seconds stay.
void renderStatsReset()
{
    statListFree(statisticsList());
    pipelineData.statsFileOn = 0;
    pipelineData.statsFile[0] = '\0';
    pipelineData.rendererKind = 0;
    clearStatisticsCounters();
}

const char* checkFileWritable(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return nullptr;
    // Append mode tests for writing without losing what the file holds, but it creates a file that
    // did not exist. The answer is the caller's own pointer, or null.
    std::FILE* f = std::fopen(path, "a");
    if (f == nullptr)
        return nullptr;
    std::fclose(f);
    return path;
}

std::string formatStatisticsLine(const StatisticsEntry* e, bool dialogForm)
{
    // The dialog form ends the label with a tab; the file form pads it to 25 characters and does
    // not cut a longer one.
    std::string label = formatText(dialogForm ? "%s\t" : "%-25s", e->label != nullptr ? e->label : "");
    if (e->kind == statText)
        return label + (e->text != nullptr ? e->text : "");
    long s = static_cast<long>(e->seconds);
    // Splits whole seconds into units: 93825 gives 1 day, 2 hours, 3 minutes and 45 seconds,
    // printed as 1, 2 and 3:45 with the catalogue's words between.
    long d = s / secondsPerDay;
    long h = (s % secondsPerDay) / secondsPerHour;
    long m = (s % secondsPerHour) / 60;
    long r = s % 60;
    // The singular word is used for exactly 1, so 0 takes the plural.
    std::string day = msgGet(86, d == 1 ? 92 : 93);
    std::string hour = msgGet(86, h == 1 ? 94 : 95);
    std::string minute = msgGet(86, m == 1 ? 96 : 97);
    std::string second = msgGet(86, r == 1 ? 98 : 99);
    // The largest unit that is not zero decides the form; smaller units are then printed even when
    // they are 0.
    if (d != 0)
        return formatText("%s%d %s %d %s %d:%d", label, d, day, h, hour, m, r);
    if (h != 0)
        return formatText("%s%d %s %d:%d", label, h, hour, m, r);
    if (m != 0)
        return formatText("%s%d %s %d %s", label, m, minute, r, second);
    return formatText("%s%d %s", label, r, second);
}

// Appends a heading and one line per entry, so earlier reports in the file are kept. The answer is
// 1 only if every write and the close succeeded.
int writeStatisticsFile(const StatisticsEntry* list, const char* path)
{
    if (checkFileWritable(path) == nullptr)
        return 0;
    std::FILE* f = std::fopen(path, "a");
    if (f == nullptr)
        return 0;
    // The texts come from the catalogue, whose failure ends the call: the
    // file is closed then too.
    ScopeGuard closeOnAbort([f] { std::fclose(f); });
    std::string head;
    std::time_t start = pipelineData.renderStart;
    if (start != 0) {
        const char* when = std::ctime(&start);
        head = msgFormat(86, 2, std::string(when != nullptr ? when : ""));
    } else {
        head = msgFormat(86, 2, std::string(msgGet(86, 3)));
    }
    bool ok = std::fputs(head.c_str(), f) >= 0;
    // Stops at the first failed write.
    for (const StatisticsEntry* e = list; e != nullptr && ok; e = e->next)
        ok = std::fprintf(f, "%s\n", formatStatisticsLine(e, false).c_str()) >= 0;
    // The guard is released before the explicit close, since closing the same stream twice is
    // undefined.
    closeOnAbort.dismiss();
    // Buffered text may reach the disk only at the close, so its result counts. The close stands
    // first in the expression so that it also happens after a failed write.
    ok = std::fclose(f) == 0 && ok;
    return ok ? 1 : 0;
}

int statsCommand(tvResbuf* args)
{
    if (args == nullptr) {
        // The dialog works on a copy of the switch, which is stored back whatever status it
        // returns; the file name is edited in place.
        int flag = pipelineData.statsFileOn;
        int status = statsDialog(statisticsList(), pipelineData.statsFile, sizeof pipelineData.statsFile, &flag);
        pipelineData.statsFileOn = flag;
        return status == TV_NORMAL ? TV_NORMAL : status;
    }
    int answer = TV_T;
    if (args->code == TVT_STR) {
        const char* path = args->value.text != nullptr ? args->value.text : "";
        // The length is tested first, so a path too long to be remembered whole is not written to
        // either. The present list is written at once, and only a success changes the stored
        // switch and name.
        if (std::strlen(path) >= statsFileSize || writeStatisticsFile(*statisticsList(), path) == 0) {
            msgPrint(86, 1);
            return TV_NIL;
        }
        pipelineData.statsFileOn = 1;
        std::snprintf(pipelineData.statsFile, sizeof pipelineData.statsFile, "%s", path);
    } else if (args->code == TVT_NIL) {
        // Only the switch goes off; the remembered name stays and still appears as the first slot
        // of the returned list.
        pipelineData.statsFileOn = 0;
    } else {
        printArgumentError(args, TVT_STR, msgGet(86, 73));
        return TV_NIL;
    }
    // The first argument has taken effect by now and stays in effect even if the second is
    // refused.
    const tvResbuf* second = args->next;
    if (second == nullptr)
        return answer;
    if (second->code != TVT_STR) {
        printArgumentError(second, TVT_STR, msgGet(86, 73));
        return TV_NIL;
    }
    const char* word = second->value.text != nullptr ? second->value.text : "";
    // Only the first letter counts, in either case. Any other word is accepted and answered as if
    // it were absent.
    if (word[0] == 'L' || word[0] == 'l')
        return returnStatisticsList();
    return answer;
}
