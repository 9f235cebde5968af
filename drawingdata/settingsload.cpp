// Loading the settings records when a drawing is prepared: each kind is
// found (duplicates repaired), brought to its current version and full
// layout and written back when that changed, or made with its defaults;
// then its values reach the module's settings.
#include "drawingdata/environment.h"
#include "drawingdata/prefrecord.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/rendereroptions.h"
#include "drawingdata/settings.h"
#include "output/filedriver.h"
#include "shell/msgprint.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

// The kept record's list, or null when the drawing has none of the kind.
tvResbuf* findRecord(int kind)
{
    tvdsName entity{};
    tvResbuf* list = settingsRecordKept(kind, &entity);
    if (list != nullptr)
        setSettingsEntity(kind, &entity);
    return list;
}

// The new record's list as the drawing holds it.
tvResbuf* makeRecord(int kind, const FieldDefault* fields, int count)
{
    settingsRecordMake(kind, fields, count);
    return settingsRecordRead(settingsEntity(kind));
}

// Finds or makes a record whose layout has no upgrade rule of its own.
tvResbuf* loadRecord(int kind, const FieldDefault* fields, int count)
{
    tvResbuf* list = findRecord(kind);
    if (list == nullptr)
        return makeRecord(kind, fields, count);
    if (recordRepair(list, *recordKind(kind), fields, count, count))
        recordWrite(list);
    return list;
}

// The RFile Opt record's defaults; its fields are the file output's.
const FieldDefault fileOptFields[] = {
    intField(1),
    intField(640),
    intField(480),
    intField(10000),
    intField(1),
    intField(8),
    intField(8),
    intField(0),
    intField(0),
    intField(0),
    intField(0),
    intField(0),
    intField(0),
    intField(0),
};

}  // namespace

int settingsRecordsLoad()
{
    forgetSettingsEntities();

    FieldDefault prefFields[prefFieldCount];
    prefDefaults(prefFields);
    tvResbuf* pref = findRecord(kindPref);
    bool hadPref = pref != nullptr;
    if (hadPref) {
        if (prefUpgrade(pref))
            recordWrite(pref);
    } else {
        msgPrint(64, 1);
        pref = makeRecord(kindPref, prefFields, prefFieldCount);
    }
    prefReadOut(pref);
    int rendererType = prefStoredRenderer(pref);
    tvutRelRb(pref);

    for (int kind = kindFullOpt; kind <= kindRaytrOpt; ++kind) {
        const FieldDefault* fields = nullptr;
        int count = optionLayout(kind, &fields);
        tvResbuf* list = findRecord(kind);
        if (list == nullptr)
            list = makeRecord(kind, fields, count);
        else if (optionUpgrade(kind, list))
            recordWrite(list);
        if (optionKindOf(rendererType) == kind)
            prefApplyRenderer(rendererType, list);
        tvutRelRb(list);
    }

    tvResbuf* fileOpt =
        loadRecord(kindFileOpt, fileOptFields, static_cast<int>(sizeof fileOptFields / sizeof fileOptFields[0]));
    readFileOutputOptions(fileOpt);
    tvutRelRb(fileOpt);

    tvResbuf* fog = loadRecord(kindFogOpt, fogLayout(), fogFieldCount);
    fogRecordRead(fog);
    tvutRelRb(fog);
    tvResbuf* bg = loadRecord(kindBgOpt, bgLayout(), bgFieldCount);
    bgRecordRead(bg);
    tvutRelRb(bg);

    if (!hadPref) {
        msgPrint(64, 2);
        return 0;
    }
    return 1;
}
