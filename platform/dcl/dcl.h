// Dialog files in DCL: the tree of tile definitions a file holds, and its
// parser. The dialog runtime builds its dialogs from these definitions.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tvplat::dcl {

struct Attribute {
    std::string name;
    enum Kind { Text, Number, Boolean, Word } kind = Text;
    std::string value;  // the text, the number as written, "true"/"false", the word
    int line = 0;
};

// A tile: its prototype (a built-in tile type or a definition's name) with
// its own attributes and children. A child written as "name;" has the
// name as prototype and nothing of its own.
struct Tile {
    std::string prototype;
    std::vector<Attribute> attributes;
    std::vector<Tile> children;
    int line = 0;

    const Attribute* attribute(const std::string& name) const;
};

// A definition "name : prototype { ... }" at the top of a file.
struct Definition {
    std::string name;
    Tile tile;
};

struct File {
    std::string path;
    std::vector<std::string> includes;  // as written in "@include"
    std::vector<Definition> definitions;

    const Definition* find(const std::string& name) const;
};

struct Error {
    int line = 0;
    std::string message;
};

// Parses DCL text. False with the first error (its line and what was
// wrong); the file then holds what was read before it.
bool parse(const std::string& text, const std::string& path, File* file, Error* error);

// The tile types the dialog system knows by itself.
bool isBuiltInTile(const std::string& name);

// Checks that every prototype and child a file names is a built-in tile,
// a definition of the file, or a definition of the files it may draw on
// (the base definitions and its includes). False with the first error.
bool check(const File& file, const std::vector<const File*>& others, Error* error);

}  // namespace tvplat::dcl
