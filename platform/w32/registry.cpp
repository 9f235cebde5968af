// The registry: a tree of keys with named values, kept as a text file in
// the host's profile folder so that what modules write there can be read
// after a run. The file has one "[root\key\path]" line per key and one
// "name"=value line per value ("@" is the unnamed value): "text" for a
// text with its terminator, dword:0000000d, or hex(type):0a,0b for any
// other data.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "app/hostapp.h"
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

struct Key {
    std::string name;
    Key* parent = nullptr;
    std::vector<Value> values;
    std::vector<std::unique_ptr<Key>> subkeys;

    Key* child(const std::string& part) const
    {
        for (const auto& k : subkeys)
            if (equalNoCase(k->name, part))
                return k.get();
        return nullptr;
    }
    Value* value(const std::string& valueName)
    {
        for (Value& v : values)
            if (equalNoCase(v.name, valueName))
                return &v;
        return nullptr;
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

Roots* roots = new Roots;
std::string filePath;
bool dirty = false;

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

Key* walk(Key* from, const std::vector<std::string>& parts, bool create)
{
    Key* key = from;
    for (const std::string& part : parts) {
        Key* next = key->child(part);
        if (!next) {
            if (!create)
                return nullptr;
            auto made = std::make_unique<Key>();
            made->name = part;
            made->parent = key;
            next = made.get();
            key->subkeys.push_back(std::move(made));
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

void writeKey(std::ostream& out, const Key& key)
{
    if (key.parent && (!key.values.empty() || key.subkeys.empty())) {
        out << "[" << pathOf(&key) << "]\n";
        for (const Value& v : key.values)
            out << (v.name.empty() ? std::string("@") : tvhost::quoted(v.name)) << "=" << valueText(v) << "\n";
        out << "\n";
    }
    for (const auto& sub : key.subkeys)
        writeKey(out, *sub);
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
void warn(const std::string& path, const tvplat::Refusal& refusal)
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
    std::ifstream in(path);
    if (!in)
        return;
    std::string line;
    Key* current = nullptr;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            current = nullptr;
            if (line.back() == ']') {
                std::vector<std::string> parts = splitPath(line.substr(1, line.size() - 2).c_str());
                Key* root = nullptr;
                if (!parts.empty()) {
                    for (Key* r : {&roots->machine, &roots->user, &roots->classes})
                        if (equalNoCase(r->name, parts[0]))
                            root = r;
                }
                if (root) {
                    parts.erase(parts.begin());
                    current = walk(root, parts, true);
                }
            }
            if (!current)
                warn(path, {tvplat::ReadFailure::Form, number, "not a key"});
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
            warn(path, {tvplat::ReadFailure::Form, number, "not a value"});
            continue;
        }
        if (Value* old = current->value(v.name))
            *old = v;
        else
            current->values.push_back(v);
    }
    dirty = false;
}

bool registrySave()
{
    if (filePath.empty() || !dirty)
        return true;
    std::string temporary = filePath + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        if (!out)
            return false;
        out << "; Tavrel registry\n\n";
        writeKey(out, roots->machine);
        writeKey(out, roots->user);
        writeKey(out, roots->classes);
        if (!out)
            return false;
    }
    if (std::rename(temporary.c_str(), filePath.c_str()) != 0)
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
    if (Value* old = key->value(name))
        *old = v;
    else
        key->values.push_back(v);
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
    auto it =
        std::find_if(key->values.begin(), key->values.end(), [&](const Value& v) { return equalNoCase(v.name, name); });
    if (it == key->values.end())
        return ERROR_FILE_NOT_FOUND;
    key->values.erase(it);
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
    auto& siblings = key->parent->subkeys;
    siblings.erase(
        std::remove_if(siblings.begin(), siblings.end(), [&](const std::unique_ptr<Key>& k) { return k.get() == key; }),
        siblings.end());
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
    tvplat::registrySave();
    return ERROR_SUCCESS;
}
