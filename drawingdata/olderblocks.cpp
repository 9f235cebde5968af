// Reading the older product's attribute texts, and its lights converted
// into the module's. A light insert that carries the module's data keeps
// it (brought up from format level 0 when it is that old); one without
// is read from its attributes, turned to its target and given the data.
#include "drawingdata/olderblocks.h"
#include "drawingdata/entitydata.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "drawingdata/lights.h"
#include "drawingdata/prefrecord.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/settings.h"
#include "pipeline/lighttable.h"
#include "shell/drawingtables.h"
#include "shell/msgprint.h"
#include "shell/report.h"
#include "shell/scopeguard.h"
#include "shell/strings.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

// The text of one attribute, shared by every call.
char attributeText[512];

constexpr double samePlace = 1e-6;

// Attributes of an older light, by position.
enum OlderLightAttribute {
    attrName = 1,
    attrTargetX = 3,
    attrTargetZ = 5,
    attrIntensity = 6,
    attrColour = 7,
    attrShadowMapSize = 8,
    attrConeHalfAngle = 11,
    attrShadowSoftness = 13,
    attrPosition = 14,
};

// Bits of an older light's flags that the current form no longer uses.
constexpr int retiredFlagBits = 0x1C | 0x40 | 0xC00;  // bits 2 to 4, 6, 10, 11

// The falloff the preferences give lights, as a flags code 0 to 2.
int preferredFalloffCode()
{
    switch (prefLightIconMode(-1, 0)) {
    case '0': return 0;
    case '2': return 2;
    default: return 1;
    }
}

// A light that carries the module's data: level 0 is brought up to the
// current form, level 1 is left, another level is told and left.
void convertModuleLight(tvResbuf* list)
{
    tvResbuf* flags = recordField(list, 9);
    // Data without a flags word where it belongs are not the module's form.
    if (flags == nullptr || flags->code != TVG_XD_INT16)
        return;
    const int level = (flags->value.i16 & lightLevelMask) >> lightLevelShift;
    if (level == lightFormatLevel)
        return;
    if (level != 0) {
        msgPrint(89, 22, level);
        return;
    }
    int f = flags->value.i16 & ~(retiredFlagBits | lightFalloffMask);
    f |= preferredFalloffCode() << lightFalloffShift | lightFlagModuleMade | lightFormatLevel << lightLevelShift;
    flags->value.i16 = static_cast<std::int16_t>(f);
    if (tvdbEntMod(list) != TV_NORMAL)
        reportInternalError(msgGet(89, 20));
}

// An older light read from its attributes into the record.
void readOlderLight(const tvdsName* insert, const tvResbuf* list, char kind, LightTableEntry* e)
{
    insertPointInWorld(insert, list, e->position);
    tvdsName at{};
    if (tvdbEntNext(insert, &at) != TV_NORMAL)
        return;
    for (int n = 1; n <= attrTargetZ && isAttribute(&at); ++n) {
        const char* text = attribTextNext(&at);
        if (n == attrName)
            olderNameCopy(e->name, text);
        else if (n >= attrTargetX)
            readFiniteReal(text, &e->target[n - attrTargetX]);
    }
    for (int n = attrIntensity; n <= attrPosition && isAttribute(&at); ++n) {
        const char* text = attribTextNext(&at);
        if (n == attrIntensity) {
            readFiniteReal(text, &e->intensity);
        } else if (n == attrColour) {
            readFiniteReals(text, e->colour);
        } else if (n == attrShadowMapSize) {
            double size = 0;
            // A size that does not fit the 16-bit item keeps the default.
            if (readFiniteReal(text, &size) && std::fabs(size) <= 32767.0)
                e->shadowMapSize = std::round(size);
        } else if (kind == 'S' && n >= attrConeHalfAngle && n <= attrShadowSoftness) {
            double* reals[3] = {&e->falloffHalfAngle, &e->coneDifference, &e->shadowSoftness};
            readFiniteReal(text, reals[n - attrConeHalfAngle]);
        } else if (kind == 'S' && n == attrPosition) {
            readFiniteReals(text, e->position);
        }
    }
}

LightData lightDataOf(const LightTableEntry& e)
{
    LightData d;
    d.name = e.name;
    std::memcpy(d.target, e.target, sizeof d.target);
    d.intensity = e.intensity;
    std::memcpy(d.colour, e.colour, sizeof d.colour);
    d.flags = lightFlagsNew;
    d.shadowMapSize = static_cast<int>(e.shadowMapSize);
    d.coneHalfAngle = e.falloffHalfAngle;
    d.coneDelta = e.coneDifference;
    d.shadowSoftness = e.shadowSoftness;
    d.hasSun = false;
    return d;
}

void convertOlderLight(const tvdsName* insert, const tvResbuf* list)
{
    const char kind = lightKindOf(itemText(entityGroup(list, TVG_NAME)));
    LightTableEntry e;
    lightRecordDefault(&e);
    readOlderLight(insert, list, kind, &e);
    const double d[3] = {e.target[0] - e.position[0], e.target[1] - e.position[1], e.target[2] - e.position[2]};
    if (kind != 'O' && std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) < samePlace) {
        msgPrint(89, 15, e.name);
        std::memcpy(e.target, e.position, sizeof e.target);
        e.target[2] -= 1.0;
    }
    LightPlacement& at = drawingData.lightPlacement;
    std::memcpy(at.position, e.position, sizeof at.position);
    std::memcpy(at.target, e.target, sizeof at.target);
    std::memcpy(at.storedPosition, e.position, sizeof at.position);
    std::memcpy(at.storedTarget, e.target, sizeof at.target);
    lightOrientInsert(insert);
    // convertUmbrixLight: the insert as it now stands, with the data.
    tvResbuf* converted = tvdbEntGet(insert);
    tvResbuf* tail = converted;
    while (tail != nullptr && tail->next != nullptr)
        tail = tail->next;
    if (tail != nullptr)
        tail->next = lightXdataMake(lightDataOf(e));
    int status = tail != nullptr && tail->next != nullptr ? tvdbEntMod(converted) : TV_ERROR;
    ScopeGuard release([&converted] { tvutRelRb(converted); });
    if (status != TV_NORMAL)
        reportInternalError(msgGet(89, 20));
    lightSyncNameAttribute(converted);
    release.run();
}

}  // namespace

const char* attribTextNext(tvdsName* entity)
{
    attributeText[0] = '\0';
    if (tvResbuf* list = tvdbEntGet(entity)) {
        const tvResbuf* text = entityGroup(list, TVG_TEXT);
        std::strncpy(attributeText, itemText(text), sizeof attributeText - 1);
        attributeText[sizeof attributeText - 1] = '\0';
        tvutRelRb(list);
    }
    tvdsName next{};
    if (tvdbEntNext(entity, &next) == TV_NORMAL)
        *entity = next;
    else
        *entity = tvdsName{};
    return attributeText;
}

bool isAttribute(const tvdsName* entity)
{
    if (entity->w[0] == 0 && entity->w[1] == 0)
        return false;
    tvResbuf* list = tvdbEntGet(entity);
    bool attribute = std::strcmp(itemText(entityGroup(list, TVG_TYPE)), "ATTRIB") == 0;
    tvutRelRb(list);
    return attribute;
}

bool readFiniteReal(const char* text, double* value)
{
    double v = 0;
    if (text == nullptr || std::sscanf(text, "%lf", &v) != 1 || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

void readFiniteReals(const char* text, double values[3])
{
    std::string blanks = text != nullptr ? text : "";
    for (char& c : blanks)
        if (c == ',')
            c = ' ';
    double v[3] = {0, 0, 0};
    int read = std::sscanf(blanks.c_str(), "%lf %lf %lf", &v[0], &v[1], &v[2]);
    for (int i = 0; i < read && i < 3; ++i)
        if (std::isfinite(v[i]))
            values[i] = v[i];
}

void olderNameCopy(char* out, const char* text)
{
    std::strncpy(out, text != nullptr ? text : "", olderNameSize - 1);
    out[olderNameSize - 1] = '\0';
    strUpperMb(out);
}

void insertPointInWorld(const tvdsName* entity, const tvResbuf* list, double out[3])
{
    double p[3] = {0, 0, 0};
    if (const tvResbuf* point = entityGroup(list, TVG_POINT))
        std::memcpy(p, point->value.point, sizeof p);
    entityPointToWorld(entity, p, out);
}

void umbrixLightsConvert(const tvdsName* lights)
{
    std::int32_t length = 0;
    tvedSSLength(lights, &length);
    for (std::int32_t i = length - 1; i >= 0; --i) {
        tvdsName insert{};
        if (tvedSSName(lights, i, &insert) != TV_NORMAL)
            continue;
        tvResbuf* list = settingsRecordRead(&insert);
        if (list == nullptr)
            continue;
        ScopeGuard release([&list] { tvutRelRb(list); });
        setLayerLocked(itemText(entityGroup(list, TVG_LAYER)), 0);
        if (renderDataOf(list) != nullptr)
            convertModuleLight(list);
        else
            convertOlderLight(&insert, list);
        release.run();
    }
}
