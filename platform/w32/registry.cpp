// The registry: a tree of keys with named values, kept as a text file in
// the host's profile folder so that what modules write there can be read
// after a run. The file has one "[root\key\path]" line per key and one
// "name"=value line per value ("@" is the unnamed value): "text" for a
// text with its terminator, dword:0000000d, or hex(type):0a,0b for any
// other data.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string_view>
#include <unistd.h>
#include <unordered_map>

#include "app/hostapp.h"
#include "core/filewrite.h"
#include "core/hostcore.h"
#include "core/readers.h"
#include "tv/tvhost.h"
#include "w32/windows.h"

namespace {

using tvplat::equalNoCase;

struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Names of keys and values are compared without regard to case: each
// key finds a child or a value by its folded name in one look-up.
std::string folded(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

struct Key {
    std::string name;
    Key* parent = nullptr;
    int depth = 0;              // levels below its root
    std::vector<Value> values;  // in the order first set
    std::unordered_map<std::string, size_t> valueAt;
    std::vector<std::unique_ptr<Key>> subkeys;  // in the order made
    std::unordered_map<std::string, Key*> subkeyOf;

    Key* child(const std::string& part) const
    {
        auto it = subkeyOf.find(folded(part));
        return it == subkeyOf.end() ? nullptr : it->second;
    }
    Key* addChild(const std::string& part)
    {
        auto made = std::make_unique<Key>();
        made->name = part;
        made->parent = this;
        made->depth = depth + 1;
        Key* key = made.get();
        subkeys.push_back(std::move(made));
        subkeyOf[folded(part)] = key;
        return key;
    }
    void removeChild(Key* key)
    {
        subkeyOf.erase(folded(key->name));
        subkeys.erase(std::remove_if(subkeys.begin(),
                                     subkeys.end(),
                                     [&](const std::unique_ptr<Key>& k) { return k.get() == key; }),
                      subkeys.end());
    }
    Value* value(const std::string& valueName)
    {
        auto it = valueAt.find(folded(valueName));
        return it == valueAt.end() ? nullptr : &values[it->second];
    }
    void setValue(const Value& v)
    {
        if (Value* old = value(v.name)) {
            *old = v;
            return;
        }
        valueAt[folded(v.name)] = values.size();
        values.push_back(v);
    }
    bool removeValue(const std::string& valueName)
    {
        auto it = valueAt.find(folded(valueName));
        if (it == valueAt.end())
            return false;
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(it->second));
        valueAt.clear();
        for (size_t i = 0; i < values.size(); ++i)
            valueAt[folded(values[i].name)] = i;
        return true;
    }
};

struct Roots {
    Key machine;
    Key user;
    Key classes;
    Roots()
    {
        machine.name = "HKEY_LOCAL_MACHINE";
        user.name = "HKEY_CURRENT_USER";
        classes.name = "HKEY_CLASSES_ROOT";
    }
};

// Keys nest at most this deep below their root, as the system's registry
// allows; a deeper key is neither made nor read.
constexpr int deepestKey = 512;
// A registry file larger than this is not read.
constexpr size_t largestFile = size_t(256) << 20;
// Lines of one file warned about one by one; the rest are counted.
constexpr int mostWarnings = 20;

Roots* roots = new Roots;
std::string filePath;
bool dirty = false;
// The file was there and could not be read: it is not replaced.
bool fileUnread = false;

}  // namespace

struct TvW32Key {
    Key* key;
    REGSAM access;
};

namespace {

std::set<TvW32Key*> openKeys;

Key* rootOf(HKEY handle)
{
    if (handle == HKEY_LOCAL_MACHINE)
        return &roots->machine;
    if (handle == HKEY_CURRENT_USER)
        return &roots->user;
    if (handle == HKEY_CLASSES_ROOT)
        return &roots->classes;
    return nullptr;
}

// The key a handle names with the rights it was opened with.
Key* keyOf(HKEY handle, REGSAM* access)
{
    if (Key* root = rootOf(handle)) {
        *access = KEY_ALL_ACCESS;
        return root;
    }
    if (!openKeys.count(handle))
        return nullptr;
    *access = handle->access;
    return handle->key;
}

std::vector<std::string> splitPath(const char* path)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = path ? path : ""; *p; ++p) {
        if (*p == '\\' || *p == '/') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += *p;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// The key at parts below from, made when create says so; null when it is
// not there or would nest deeper than a key may.
Key* walk(Key* from, const std::vector<std::string>& parts, bool create)
{
    Key* key = from;
    for (const std::string& part : parts) {
        Key* next = key->child(part);
        if (!next) {
            if (!create || key->depth >= deepestKey)
                return nullptr;
            next = key->addChild(part);
            dirty = true;
        }
        key = next;
    }
    return key;
}

HKEY newHandle(Key* key, REGSAM access)
{
    auto* handle = new TvW32Key{key, access};
    openKeys.insert(handle);
    return handle;
}

// The key of a handle for a call on its values that needs the right
// (KEY_QUERY_VALUE to read, KEY_SET_VALUE to write); null with the
// call's answer otherwise.
Key* valueKey(HKEY handle, REGSAM right, LONG* status)
{
    REGSAM access = 0;
    Key* key = keyOf(handle, &access);
    *status = !key ? ERROR_INVALID_HANDLE : !(access & right) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
    return *status == ERROR_SUCCESS ? key : nullptr;
}

// A value's type and data into the caller's buffer; a buffer too small
// answers ERROR_MORE_DATA with the size needed.
LONG copyData(const Value& v, DWORD* type, BYTE* data, DWORD* size)
{
    if (type)
        *type = v.type;
    DWORD needed = static_cast<DWORD>(v.data.size());
    if (data) {
        if (!size || *size < needed) {
            if (size)
                *size = needed;
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, v.data.data(), needed);
    }
    if (size)
        *size = needed;
    return ERROR_SUCCESS;
}

// ---- the file ------------------------------------------------------------

std::string valueText(const Value& v)
{
    bool plainText = v.type == REG_SZ && !v.data.empty() && v.data.back() == 0 &&
                     std::find(v.data.begin(), v.data.end() - 1, 0) == v.data.end() - 1;
    if (plainText)
        return tvhost::quoted(std::string(v.data.begin(), v.data.end() - 1));
    if (v.type == REG_DWORD && v.data.size() == 4) {
        uint32_t d = static_cast<uint32_t>(v.data[0]) | static_cast<uint32_t>(v.data[1]) << 8 |
                     static_cast<uint32_t>(v.data[2]) << 16 | static_cast<uint32_t>(v.data[3]) << 24;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "dword:%08x", d);
        return buffer;
    }
    std::string out = "hex(" + std::to_string(v.type) + "):";
    char buffer[4];
    for (size_t i = 0; i < v.data.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%02x", v.data[i]);
        out += (i ? "," : "") + std::string(buffer);
    }
    return out;
}

std::string pathOf(const Key* key)
{
    std::string path = key->name;
    for (const Key* k = key->parent; k; k = k->parent)
        path = k->name + "\\" + path;
    return path;
}

// A root and every key below it, each before its subkeys, without
// recursion (a tree may be as deep as a key may nest).
void writeTree(std::string& out, const Key& root)
{
    std::vector<const Key*> pending{&root};
    while (!pending.empty()) {
        const Key* key = pending.back();
        pending.pop_back();
        if (key->parent && (!key->values.empty() || key->subkeys.empty())) {
            out += "[" + pathOf(key) + "]\n";
            for (const Value& v : key->values)
                out += (v.name.empty() ? std::string("@") : tvhost::quoted(v.name)) + "=" + valueText(v) + "\n";
            out += "\n";
        }
        for (auto it = key->subkeys.rbegin(); it != key->subkeys.rend(); ++it)
            pending.push_back(it->get());
    }
}

// Reads a quoted text at pos; false when it does not end. A backslash
// before a character that is no escape keeps the character.
bool unquote(const std::string& line, size_t* pos, std::string* text)
{
    if (*pos >= line.size() || line[*pos] != '"')
        return false;
    text->clear();
    for (size_t i = *pos + 1; i < line.size();) {
        char c = line[i++];
        if (c == '"') {
            *pos = i;
            return true;
        }
        if (c == '\\') {
            switch (tvhost::readEscape(line, &i, &c)) {
            case tvhost::Escape::Read: break;
            case tvhost::Escape::Unknown:
            case tvhost::Escape::BadHex: ++i; break;
            case tvhost::Escape::End: return false;
            }
        }
        *text += c;
    }
    return false;
}

bool parseValue(const std::string& text, Value* v)
{
    if (!text.empty() && text[0] == '"') {
        size_t pos = 0;
        std::string s;
        if (!unquote(text, &pos, &s) || pos != text.size())
            return false;
        v->type = REG_SZ;
        v->data.assign(s.begin(), s.end());
        v->data.push_back(0);
        return true;
    }
    if (text.rfind("dword:", 0) == 0) {
        uint32_t d = 0;
        if (text.size() != 14 || !tvplat::readHex(std::string_view(text).substr(6), 8, &d))
            return false;
        v->type = REG_DWORD;
        v->data = {
            static_cast<BYTE>(d), static_cast<BYTE>(d >> 8), static_cast<BYTE>(d >> 16), static_cast<BYTE>(d >> 24)};
        return true;
    }
    if (text.rfind("hex(", 0) == 0) {
        size_t close = text.find("):");
        if (close == std::string::npos || close <= 4)
            return false;
        std::string type = text.substr(4, close - 4);
        if (type.find_first_not_of("0123456789") != std::string::npos || type.size() > 9)
            return false;
        std::string bytes;
        if (!tvplat::readHexBytes(std::string_view(text).substr(close + 2), ',', &bytes))
            return false;
        v->type = static_cast<DWORD>(std::stoul(type));
        v->data.assign(bytes.begin(), bytes.end());
        return true;
    }
    return false;
}

// A line of the file that is not read; the rest of the file still is.
void warnLine(const std::string& path, const tvplat::Refusal& refusal)
{
    tvplat::transcriptf("; warning: %s\n", tvplat::refusalText("registry file", path, refusal).c_str());
}

}  // namespace

namespace tvplat {

void registryLoad(const std::string& path)
{
    delete roots;
    roots = new Roots;
    for (TvW32Key* handle : openKeys)
        delete handle;
    openKeys.clear();
    filePath = path;
    dirty = false;
    fileUnread = false;
    std::string text;
    Refusal refusal;
    if (!readFileText(path, largestFile, &text, &refusal)) {
        // No file yet is an empty registry; a file that is there and can't
        // be read is kept as it is.
        if (::access(path.c_str(), F_OK) == 0) {
            fileUnread = true;
            transcriptf("; warning: %s; it is kept as it is\n", refusalText("registry file", path, refusal).c_str());
        }
        return;
    }
    Key* current = nullptr;
    int number = 0, warnings = 0;
    auto warn = [&](std::string why) {
        if (++warnings <= mostWarnings)
            warnLine(path, {ReadFailure::Form, number, std::move(why)});
    };
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            current = nullptr;
            std::string why = "not a key";
            if (line.back() == ']') {
                std::vector<std::string> parts = splitPath(line.substr(1, line.size() - 2).c_str());
                Key* root = nullptr;
                if (!parts.empty()) {
                    for (Key* r : {&roots->machine, &roots->user, &roots->classes})
                        if (equalNoCase(r->name, parts[0]))
                            root = r;
                }
                if (root && static_cast<int>(parts.size()) - 1 > deepestKey) {
                    why = "a key nested deeper than " + std::to_string(deepestKey) + " levels";
                } else if (root) {
                    parts.erase(parts.begin());
                    current = walk(root, parts, true);
                }
            }
            if (!current)
                warn(why);
            continue;
        }
        Value v;
        size_t pos = 0;
        bool ok = current != nullptr;
        if (ok && line[0] == '@') {
            pos = 1;
        } else if (ok) {
            ok = unquote(line, &pos, &v.name);
        }
        ok = ok && pos < line.size() && line[pos] == '=' && parseValue(line.substr(pos + 1), &v);
        if (!ok) {
            warn("not a value");
            continue;
        }
        current->setValue(v);
    }
    if (warnings > mostWarnings)
        transcriptf("; warning: registry file %s: %d more lines are not read\n", path.c_str(), warnings - mostWarnings);
    dirty = false;
}

bool registrySave(std::string* error)
{
    if (filePath.empty() || !dirty)
        return true;
    if (fileUnread) {
        *error = "the registry file " + filePath + " was not read, so it is not replaced";
        return false;
    }
    std::string text = "; Tavrel registry\n\n";
    writeTree(text, roots->machine);
    writeTree(text, roots->user);
    writeTree(text, roots->classes);
    if (!writeFileWhole(filePath, text, error))
        return false;
    dirty = false;
    return true;
}

}  // namespace tvplat

LONG RegCreateKeyExA(HKEY parent, const char* subKey, DWORD, char*, DWORD, REGSAM access, void*, HKEY* result,
                     DWORD* disposition)
{
    REGSAM parentAccess = 0;
    Key* from = keyOf(parent, &parentAccess);
    if (!from || !result)
        return ERROR_INVALID_HANDLE;
    std::vector<std::string> parts = splitPath(subKey);
    Key* existing = walk(from, parts, false);
    if (!existing && !(parentAccess & KEY_CREATE_SUB_KEY))
        return ERROR_ACCESS_DENIED;
    Key* key = existing ? existing : walk(from, parts, true);
    if (!key)
        return ERROR_INVALID_PARAMETER;  // deeper than a key may nest
    if (disposition)
        *disposition = existing ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = newHandle(key, access);
    return ERROR_SUCCESS;
}

LONG RegOpenKeyExA(HKEY parent, const char* subKey, DWORD, REGSAM access, HKEY* result)
{
    REGSAM parentAccess = 0;
    Key* from = keyOf(parent, &parentAccess);
    if (!from || !result)
        return ERROR_INVALID_HANDLE;
    Key* key = walk(from, splitPath(subKey), false);
    if (!key)
        return ERROR_FILE_NOT_FOUND;
    *result = newHandle(key, access);
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY handle, const char* valueName, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    LONG status = ERROR_SUCCESS;
    Key* key = valueKey(handle, KEY_SET_VALUE, &status);
    if (!key)
        return status;
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    std::string name = valueName ? valueName : "";
    Value v;
    v.name = name;
    v.type = type;
    if (size)
        v.data.assign(data, data + size);
    key->setValue(v);
    dirty = true;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY handle, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    LONG status = ERROR_SUCCESS;
    Key* key = valueKey(handle, KEY_QUERY_VALUE, &status);
    if (!key)
        return status;
    Value* v = key->value(valueName ? valueName : "");
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    return copyData(*v, type, data, size);
}

LONG RegEnumValueA(HKEY handle, DWORD index, char* valueName, DWORD* valueNameSize, DWORD*, DWORD* type, BYTE* data,
                   DWORD* dataSize)
{
    LONG status = ERROR_SUCCESS;
    Key* key = valueKey(handle, KEY_QUERY_VALUE, &status);
    if (!key)
        return status;
    if (index >= key->values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value& v = key->values[index];
    if (!valueName || !valueNameSize || *valueNameSize <= v.name.size()) {
        if (valueNameSize)
            *valueNameSize = static_cast<DWORD>(v.name.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::memcpy(valueName, v.name.c_str(), v.name.size() + 1);
    *valueNameSize = static_cast<DWORD>(v.name.size());
    return copyData(v, type, data, dataSize);
}

LONG RegDeleteValueA(HKEY handle, const char* valueName)
{
    LONG status = ERROR_SUCCESS;
    Key* key = valueKey(handle, KEY_SET_VALUE, &status);
    if (!key)
        return status;
    std::string name = valueName ? valueName : "";
    if (!key->removeValue(name))
        return ERROR_FILE_NOT_FOUND;
    dirty = true;
    return ERROR_SUCCESS;
}

LONG RegDeleteKeyA(HKEY parent, const char* subKey)
{
    REGSAM access = 0;
    Key* from = keyOf(parent, &access);
    if (!from)
        return ERROR_INVALID_HANDLE;
    std::vector<std::string> parts = splitPath(subKey);
    Key* key = parts.empty() ? nullptr : walk(from, parts, false);
    if (!key)
        return ERROR_FILE_NOT_FOUND;
    if (!key->subkeys.empty())
        return ERROR_ACCESS_DENIED;
    for (TvW32Key* handle : openKeys)
        if (handle->key == key)
            handle->key = nullptr;
    key->parent->removeChild(key);
    dirty = true;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY handle)
{
    if (rootOf(handle))
        return ERROR_SUCCESS;
    if (!openKeys.count(handle))
        return ERROR_INVALID_HANDLE;
    openKeys.erase(handle);
    delete handle;
    // Written at once; a write that fails is tried again, and reported,
    // when the host ends.
    std::string unused;
    tvplat::registrySave(&unused);
    return ERROR_SUCCESS;
}
