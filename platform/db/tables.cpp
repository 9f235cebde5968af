// Symbol tables and dictionaries through the C calls: walks, searches,
// registered applications, dictionary entries; and the number texts and
// failure reports of the database side.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "db/database.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace tvplat {

namespace {

Table* tableNamed(Database* db, const char* name)
{
    if (!db || !name) {
        setErrno(TV_ERRNO_BAD_TABLE);
        return nullptr;
    }
    Table* t = db->table(name);
    if (!t)
        setErrno(TV_ERRNO_BAD_TABLE);
    return t;
}

}  // namespace

int dictionaryAdd(Database& db, uint32_t dictionary, const std::string& key, uint32_t object)
{
    Dictionary* d = db.dictionaryOf(dictionary);
    if (!d || key.empty() || !db.valid(object) || object == dictionary) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    for (const auto& entry : d->entries)
        if (entry.first == key) {
            setErrno(TV_ERRNO_BAD_ARGUMENT);
            return TV_ERROR;
        }
    db.noteDictionary(dictionary);
    d->entries.emplace_back(key, object);
    db.object(object).owner = dictionary;
    db.modified(dictionary);
    return TV_NORMAL;
}

int dictionaryRemove(Database& db, uint32_t dictionary, const std::string& key)
{
    Dictionary* d = db.dictionaryOf(dictionary);
    if (!d) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    for (size_t i = 0; i < d->entries.size(); ++i) {
        if (d->entries[i].first != key)
            continue;
        uint32_t object = d->entries[i].second;
        db.noteDictionary(dictionary);
        d->entries.erase(d->entries.begin() + static_cast<long>(i));
        if (d->walk > i)
            --d->walk;
        db.eraseTree(object);
        db.modified(dictionary);
        return TV_NORMAL;
    }
    setErrno(TV_ERRNO_NOT_FOUND);
    return TV_ERROR;
}

int dictionaryRename(Database& db, uint32_t dictionary, const std::string& key, const std::string& newKey)
{
    Dictionary* d = db.dictionaryOf(dictionary);
    if (!d || newKey.empty()) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    size_t found = d->entries.size();
    for (size_t i = 0; i < d->entries.size(); ++i) {
        if (d->entries[i].first == newKey && newKey != key) {
            setErrno(TV_ERRNO_BAD_ARGUMENT);
            return TV_ERROR;
        }
        if (d->entries[i].first == key)
            found = i;
    }
    if (found == d->entries.size()) {
        setErrno(TV_ERRNO_NOT_FOUND);
        return TV_ERROR;
    }
    if (newKey == key)
        return TV_NORMAL;
    db.noteDictionary(dictionary);
    d->entries[found].first = newKey;
    db.modified(dictionary);
    return TV_NORMAL;
}

// The list of a dictionary's entry: the object's list with its entries
// as (3 key) (350 name) pairs, and its extended data.
tvResbuf* dictionaryEntryList(const Database& db, uint32_t object)
{
    tvResbuf* apps = tvutBuildList(TVT_STR, "*", 0);
    tvResbuf* list = entityList(db, object, apps);
    tvutRelRb(apps);
    return list;
}

}  // namespace tvplat

using namespace tvplat;

tvResbuf* tvdbTblNext(const char* tableName, int rewind)
{
    Database* db = currentDatabase();
    Table* t = tableNamed(db, tableName);
    if (!t)
        return nullptr;
    if (rewind)
        t->walk = 0;
    while (t->walk < t->records.size()) {
        uint32_t id = t->records[t->walk++];
        if (!db->isErased(id))
            return entityList(*db, id, nullptr);
    }
    return nullptr;
}

tvResbuf* tvdbTblSearch(const char* tableName, const char* name, int setNext)
{
    Database* db = currentDatabase();
    Table* t = tableNamed(db, tableName);
    if (!t || !name)
        return nullptr;
    uint32_t id = db->tableRecord(t->name, name);
    if (!id)
        return nullptr;
    if (setNext)
        for (size_t i = 0; i < t->records.size(); ++i)
            if (t->records[i] == id)
                t->walk = i + 1;
    return entityList(*db, id, nullptr);
}

int tvdbTblObjName(const char* tableName, const char* name, tvdsName* result)
{
    Database* db = currentDatabase();
    Table* t = tableNamed(db, tableName);
    if (!t || !name || !result)
        return TV_ERROR;
    uint32_t id = db->tableRecord(t->name, name);
    if (!id) {
        setErrno(TV_ERRNO_BAD_TABLE_NAME);
        return TV_ERROR;
    }
    *result = db->nameOf(id);
    return TV_NORMAL;
}

int tvdbRegApp(const char* application)
{
    Database* db = currentDatabase();
    if (!db || !application || !validSymbolName(application)) {
        setErrno(TV_ERRNO_BAD_TABLE_NAME);
        return TV_ERROR;
    }
    if (db->tableRecord("APPID", application))
        return TV_NORMAL;
    uint32_t id = db->addRecord("APPID", {textItem(*db, 2, application), shortItem(70, 0)}, {});
    if (!id)
        return TV_ERROR;
    db->appended(id);
    return TV_NORMAL;
}

int tvdbNamedObjDict(tvdsName* result)
{
    Database* db = currentDatabase();
    if (!db || !result) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    *result = db->nameOf(db->namedObjects());
    return TV_NORMAL;
}

namespace {

Dictionary* dictionaryNamed(const tvdsName* name, Database** db, uint32_t* id)
{
    if (!name) {
        setErrno(TV_ERRNO_BAD_NAME);
        return nullptr;
    }
    *db = databaseOfName(*name, id);
    Dictionary* d = *db ? (*db)->dictionaryOf(*id) : nullptr;
    if (!d || (*db)->isErased(*id))
        setErrno(TV_ERRNO_BAD_NAME);
    return d && !(*db)->isErased(*id) ? d : nullptr;
}

}  // namespace

tvResbuf* tvdbDictSearch(const tvdsName* dictionary, const char* key, int setNext)
{
    Database* db = nullptr;
    uint32_t id = 0;
    Dictionary* d = dictionaryNamed(dictionary, &db, &id);
    if (!d || !key)
        return nullptr;
    for (size_t i = 0; i < d->entries.size(); ++i) {
        if (d->entries[i].first != key || db->isErased(d->entries[i].second))
            continue;
        if (setNext)
            d->walk = i + 1;
        return dictionaryEntryList(*db, d->entries[i].second);
    }
    setErrno(TV_ERRNO_NOT_FOUND);
    return nullptr;
}

tvResbuf* tvdbDictNext(const tvdsName* dictionary, int rewind)
{
    Database* db = nullptr;
    uint32_t id = 0;
    Dictionary* d = dictionaryNamed(dictionary, &db, &id);
    if (!d)
        return nullptr;
    if (rewind)
        d->walk = 0;
    while (d->walk < d->entries.size()) {
        uint32_t object = d->entries[d->walk++].second;
        if (!db->isErased(object))
            return dictionaryEntryList(*db, object);
    }
    return nullptr;
}

int tvdbDictAdd(const tvdsName* dictionary, const char* key, const tvdsName* object)
{
    if (callRefused("tvdbDictAdd")) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    Database* db = nullptr;
    uint32_t id = 0;
    if (!dictionaryNamed(dictionary, &db, &id) || !key || !object)
        return TV_ERROR;
    uint32_t objectId = db->idOf(*object);
    if (!objectId || db->isErased(objectId)) {
        setErrno(TV_ERRNO_BAD_NAME);
        return TV_ERROR;
    }
    return dictionaryAdd(*db, id, key, objectId);
}

int tvdbDictRemove(const tvdsName* dictionary, const char* key)
{
    if (callRefused("tvdbDictRemove")) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    Database* db = nullptr;
    uint32_t id = 0;
    if (!dictionaryNamed(dictionary, &db, &id) || !key)
        return TV_ERROR;
    return dictionaryRemove(*db, id, key);
}

int tvdbDictRename(const tvdsName* dictionary, const char* key, const char* newKey)
{
    if (callRefused("tvdbDictRename")) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    Database* db = nullptr;
    uint32_t id = 0;
    if (!dictionaryNamed(dictionary, &db, &id))
        return TV_ERROR;
    if (!key || !newKey) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    return dictionaryRename(*db, id, key, newKey);
}

int tvdbDisToF(const char* text, int mode, double* result)
{
    if (!text || !result || (mode != -1 && (mode < 1 || mode > 5))) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    while (*text == ' ' || *text == '\t')
        ++text;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text || !std::isfinite(value)) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0') {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    *result = value;
    return TV_NORMAL;
}

int tvdbRToS(double value, int mode, int precision, char* text, size_t size)
{
    if (!text || size == 0) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    if (mode == -1)
        mode = varShort("LUNITS");
    if (precision < 0)
        precision = varShort("LUPREC");
    if (precision > 16)
        precision = 16;
    (void)mode;  // every unit is shown as a decimal
    std::snprintf(text, size, "%.*f", precision, value);
    return TV_NORMAL;
}

namespace {
std::vector<std::string> failures;
}

int tvdbFail(const char* text)
{
    std::string message = text ? text : "";
    failures.push_back(message);
    transcriptf("; error: %s\n", message.c_str());
    return TV_NORMAL;
}
