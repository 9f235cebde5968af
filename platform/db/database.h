// A document's drawing database. Objects live in one array indexed by
// their id (the first word of their name); their groups live in one array
// of items, so that a drawing of a million faces stays two flat arrays and
// every walk is linear. Texts are kept once in a pool.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tv/tvdb.h"

namespace tvplat {

struct ModuleRecord;

// One group of an object.
struct Item {
    int16_t code = 0;
    uint8_t kind = 0;  // RbKind
    uint8_t spare = 0;
    uint32_t text = 0;  // texts and binary chunks: index into the pool
    union {
        double real;
        double point[3];
        int64_t integer;
    };
    Item() : point{0.0, 0.0, 0.0} {}
};

enum class ObjClass : uint8_t {
    Entity,      // a main entity or a sub-entity (ATTRIB, VERTEX, SEQEND)
    TableEntry,  // a symbol table's record (a BLOCK record among them)
    Table,       // a symbol table itself
    Dictionary,
};

enum ObjFlags : uint8_t {
    ObjErased = 1,
    ObjOpenWrite = 2,
    ObjSub = 4,  // a sub-entity of the main entity it follows
};

struct Object {
    uint32_t handle = 0;
    uint32_t owner = 0;   // block record (main entities), main entity (subs), table, dictionary
    uint32_t first = 0;   // first item
    uint32_t count = 0;   // the object's groups
    uint32_t xcount = 0;  // extended-data items after them
    uint32_t aux = 0;     // block records: block index; dictionaries: dictionary index;
                          // main entities: number of sub-entities after them
    uint16_t type = 0;    // index of the type name
    ObjClass cls = ObjClass::Entity;
    uint8_t flags = 0;
    uint16_t openReads = 0;
};

// A block table record's entities, in the order they were made.
struct Block {
    uint32_t record = 0;
    std::vector<uint32_t> members;
};

struct Dictionary {
    std::vector<std::pair<std::string, uint32_t>> entries;
    size_t walk = 0;
};

struct Table {
    std::string name;
    uint32_t object = 0;
    std::vector<uint32_t> records;
    std::unordered_map<std::string, uint32_t> byName;  // upper-cased names
    size_t walk = 0;
};

// An object being made: its type and groups, checked, not yet in the
// database.
struct Draft {
    uint16_t type = 0;
    std::vector<Item> groups;
    std::vector<Item> xdata;
};

// Groups as the database stores them (type, groups, extended data) made
// from an entity list; false with ERRNO set and a reason.
struct ListCheck {
    int errnoCode = 0;
    std::string why;
};

class Database : public TvDbDatabase {
public:
    // A new drawing: layer "0", the style STANDARD, model space and paper
    // space, the named-objects dictionary. A bare one holds none of them
    // (a drawing file fills it, then complete() adds what it lacked).
    explicit Database(bool bare = false);
    void complete(bool withObjects = true);
    void setNamedObjects(uint32_t id) { namedObjects_ = id; }
    ~Database() override;

    // ---- the interface ----
    void addReactor(TvDbDatabaseReactor* reactor) override;
    void removeReactor(TvDbDatabaseReactor* reactor) override;
    int getSymbolTable(const char* name, TvDbSymbolTable** table, int mode) override;
    TvDbObjectId clayer() const override;
    TvDbObjectId namedObjectsDictionaryId() const override;
    TvDbObjectId modelSpaceId() const override;

    // Forgets the reactors a module added; answers how many.
    int dropReactorsOf(ModuleRecord* module);
    size_t reactorCount() const { return reactors_.size(); }

    // ---- names and ids ----
    uint32_t serial() const { return serial_; }
    tvdsName nameOf(uint32_t id) const;
    // The id of a name of this database, 0 when it names nothing here.
    uint32_t idOf(const tvdsName& name) const;
    uint32_t idOfHandle(uint32_t handle) const;
    bool valid(uint32_t id) const { return id > 0 && id < objects_.size(); }
    Object& object(uint32_t id) { return objects_[id]; }
    const Object& object(uint32_t id) const { return objects_[id]; }
    size_t objectCount() const { return objects_.size(); }
    bool isErased(uint32_t id) const;
    // A handle for a new object; the next handle grows past any given.
    uint32_t takeHandle() { return handseed_++; }
    uint32_t handseed() const { return handseed_; }
    void setHandseed(uint32_t seed) { handseed_ = seed; }

    // ---- texts and types ----
    uint32_t intern(const std::string& text);
    const std::string& text(uint32_t index) const { return texts_[index]; }
    uint16_t typeIndex(const std::string& type);
    const std::string& typeName(uint16_t type) const { return typeNames_[type]; }
    const std::string& typeOf(uint32_t id) const { return typeNames_[objects_[id].type]; }

    // ---- groups ----
    const Item* groups(uint32_t id) const { return &items_[objects_[id].first]; }
    const Item* xdata(uint32_t id) const { return &items_[objects_[id].first + objects_[id].count]; }
    const Item* findGroup(uint32_t id, int code) const;
    std::string groupText(uint32_t id, int code, const std::string& otherwise = std::string()) const;
    int64_t groupInt(uint32_t id, int code, int64_t otherwise) const;
    double groupReal(uint32_t id, int code, double otherwise) const;
    bool groupPoint(uint32_t id, int code, double point[3]) const;
    // Replaces an object's groups and extended data.
    void setItems(uint32_t id, const std::vector<Item>& groups, const std::vector<Item>& xdata);
    void setGroups(uint32_t id, const std::vector<Item>& groups);
    void setXData(uint32_t id, const std::vector<Item>& xdata);
    std::vector<Item> groupVector(uint32_t id) const;
    std::vector<Item> xdataVector(uint32_t id) const;

    // ---- making objects ----
    // A new object with a new handle (or the handle given, for drawing
    // files); answers its id.
    uint32_t add(ObjClass cls, uint16_t type, uint32_t owner, const std::vector<Item>& groups,
                 const std::vector<Item>& xdata, uint32_t handle = 0);
    // An entity and its sub-entities into a block record.
    uint32_t addEntity(uint32_t blockRecord, const Draft& main, const std::vector<Draft>& subs, uint32_t handle = 0);

    // ---- tables ----
    Table* table(const std::string& name);
    const Table* table(const std::string& name) const;
    const std::vector<Table>& tables() const { return tables_; }
    uint32_t tableRecord(const std::string& table, const std::string& name) const;
    // Adds a table entry from its groups (2 name among them); 0 when the
    // name is taken.
    uint32_t addRecord(const std::string& table, const std::vector<Item>& groups, const std::vector<Item>& xdata,
                       uint32_t handle = 0);
    // A layer by name, made (colour 7) when missing; 0 for an invalid name.
    uint32_t ensureLayer(const std::string& name);
    bool layerLocked(const std::string& name) const;
    // Block records.
    Block* blockOf(uint32_t record);
    const Block* blockOf(uint32_t record) const;
    uint32_t blockRecord(const std::string& name) const { return tableRecord("BLOCK", name); }
    uint32_t modelSpace() const { return modelSpace_; }
    uint32_t paperSpace() const { return paperSpace_; }
    // A new block record with its (0 "BLOCK") header groups; 0 when taken.
    uint32_t addBlock(const std::vector<Item>& header, const std::vector<Item>& xdata, uint32_t handle = 0);
    // Empties a block record's entities (a redefinition); the entities are
    // erased.
    void clearBlock(uint32_t record);

    // ---- dictionaries ----
    uint32_t namedObjects() const { return namedObjects_; }
    uint32_t addDictionary(uint32_t owner, const std::vector<Item>& xdata, uint32_t handle = 0);
    Dictionary* dictionaryOf(uint32_t id);
    // Erases a dictionary object and everything under it.
    void eraseTree(uint32_t id);

    // ---- changes ----
    // Erases or restores an object (with its sub-entities); tells the
    // reactors.
    void setErased(uint32_t id, bool erased);
    // Tells the reactors and counts the change.
    void appended(uint32_t id);
    void modified(uint32_t id);
    // The newest main entity of model or paper space; 0 when none.
    uint32_t lastEntity() const;
    // A counter of changes, for cached values.
    uint64_t changes() const { return changes_; }

    // ---- making in several calls ----
    struct Making {
        bool inBlock = false;
        Draft blockHeader;
        std::vector<std::pair<Draft, std::vector<Draft>>> blockEntities;
        bool inComplex = false;
        Draft complexMain;
        std::vector<Draft> complexSubs;
    } making;
    std::string lastBlockMade;

    // ---- undo (undo.cpp) ----
    // What a change recorded for undo gives back: small steps, and what
    // a step needs more of (groups, entries, members) kept beside them.
    struct UndoStep {
        enum Kind : uint8_t { Made, Items, Erased, Entries, Members } kind = Made;
        bool erased = false;  // Erased: the state before
        uint32_t id = 0;
        uint32_t saved = 0;  // Items, Entries, Members: index of what was saved
    };
    struct UndoSaved {
        std::vector<Item> groups;  // Items: the groups and extended data before
        std::vector<Item> xdata;
        std::vector<std::pair<std::string, uint32_t>> entries;  // Entries: a dictionary's before
        std::vector<uint32_t> members;                          // Members: a block's entities before a redefinition
        std::vector<bool> memberErased;
    };
    struct UndoGroup {
        std::vector<UndoStep> steps;
        std::vector<UndoSaved> saved;
    };
    // A document's drawing records its changes from now on (a drawing
    // being read or a block drawing read for an insert records nothing).
    void startUndo() { undoOn_ = true; }
    // A group of its own begins (a host command's, or an UNDO _GROUP's);
    // it ends with undoClose. Changes outside any group open an implicit
    // one, which the next group, an undo or the end of the line closes.
    void undoOpen();
    void undoClose();
    void undoCloseImplicit();
    // Undo turned off: the groups are forgotten.
    void undoForget();
    // Takes back the last count groups; answers how many there were.
    int undoGroups(int count);
    size_t undoGroupCount() const { return undoGroups_.size(); }
    // Before a change that the database does not see: a dictionary's
    // entries.
    void noteDictionary(uint32_t id);

    // The drawing extents of model space (EXTMIN, EXTMAX); false when empty.
    bool extents(double box[6]);
    // An entity's extents in its block's coordinates.
    bool entityExtents(uint32_t id, double box[6]) const;
    // A block definition's extents in its own coordinates, inserts at any
    // depth included; false when it holds nothing with extents.
    bool blockExtents(uint32_t record, double box[6]) const;

private:
    struct ReactorEntry {
        TvDbDatabaseReactor* reactor;
        ModuleRecord* owner;
    };
    enum { TellAppended, TellModified, TellErased };
    void tell(int what, uint32_t id, bool erased);
    bool recording() const;
    void record(UndoStep step, UndoSaved* saved = nullptr);
    void noteMade(uint32_t id);
    void noteItems(uint32_t id);
    void noteErased(uint32_t id, bool was);
    void noteMembers(uint32_t record);

    uint32_t serial_;
    uint32_t handseed_ = 1;
    std::vector<Object> objects_;
    std::vector<Item> items_;
    std::vector<std::string> texts_;
    std::unordered_map<std::string, uint32_t> textIndex_;
    std::vector<std::string> typeNames_;
    std::unordered_map<std::string, uint16_t> typeIndex_;
    std::vector<std::pair<uint32_t, uint32_t>> handles_;  // sorted (handle, id)
    bool handlesSorted_ = true;
    std::vector<Table> tables_;
    std::vector<Block> blocks_;
    std::vector<Dictionary> dictionaries_;
    uint32_t modelSpace_ = 0;
    uint32_t paperSpace_ = 0;
    uint32_t namedObjects_ = 0;
    std::vector<ReactorEntry> reactors_;
    uint64_t changes_ = 0;
    std::vector<UndoGroup> undoGroups_;
    bool undoOn_ = false;
    bool undoing_ = false;
    bool groupOpen_ = false;
    bool groupImplicit_ = false;
    uint64_t extentsAt_ = ~uint64_t(0);
    bool extentsValid_ = false;
    double extents_[6] = {0, 0, 0, 0, 0, 0};
    // Each block definition's extents, found once for a state of the
    // drawing (a block inserted ten times in each of ten nested blocks is
    // still measured once) and walked without recursion.
    struct BlockBox {
        bool any = false;
        double box[6] = {0, 0, 0, 0, 0, 0};
    };
    mutable std::unordered_map<uint32_t, BlockBox> blockBoxes_;
    mutable uint64_t blockBoxesAt_ = ~uint64_t(0);
    mutable std::string blockRing_;  // a block found inserting itself, for the warning
};

// The current document's database, or null.
Database* currentDatabase();
// The database a name belongs to (of any open document), or null.
Database* databaseOfName(const tvdsName& name, uint32_t* id);

// Item makers.
Item textItem(Database& db, int code, const std::string& text);
Item shortItem(int code, int value);
Item longItem(int code, int64_t value);
Item realItem(int code, double value);
Item pointItem(int code, const double* point);

// Converts an item to a result buffer, and a result buffer to an item
// (false when its value is not one the database keeps).
tvResbuf* itemToResbuf(const Database& db, const Item& item);
bool resbufToItem(Database& db, const tvResbuf* rb, Item* item);

// Checks an entity list and makes a draft of it: its type, groups and
// extended data. forObject allows objects that are not entities.
bool draftFromList(Database& db, const tvResbuf* list, Draft* draft, ListCheck* check, bool forObject = false);
// Checks extended data items (after the -3 marker) into items.
bool xdataFromList(Database& db, const tvResbuf* list, std::vector<Item>* xdata, ListCheck* check);
// Merges extended data by application: each application named in the
// update replaces the one in the current data (or is added at the end);
// an application with no items is removed.
std::vector<Item> mergeXData(const Database& db, const std::vector<Item>& current, const std::vector<Item>& update);

// The entity list of an object (entget) with the extended data of apps
// (null: none; a list of texts with wild cards; "*" all).
tvResbuf* entityList(const Database& db, uint32_t id, const tvResbuf* apps);

// ---- coordinate systems ----
// The axes (rows x, y, z in world coordinates) of an entity's own system
// for its extrusion, by the arbitrary-axis rule; false for a zero normal.
bool ocsAxes(const double normal[3], double axes[3][3]);
// The axes of a view's display system: z along the view direction (from
// the target to the eye), x the world Z crossed with it (the world axes
// for a view straight along Z, x reversed for a view from below), both
// turned about z by -twist.
bool displayAxes(const double direction[3], double twist, double axes[3][3]);
// Points and directions between the current UCS and the world.
void ucsToWorld(const double ucs[3], double world[3]);
void worldToUcs(const double world[3], double ucs[3]);
void ucsDirectionToWorld(const double ucs[3], double world[3]);
void worldDirectionToUcs(const double world[3], double ucs[3]);

// A matrix that keeps shapes: a rotation or a mirror times one scale
// factor, then a translation (rows; the translation in the fourth column).
struct Similarity {
    double matrix[4][4];
    double rotation[3][3];  // the matrix's 3 by 3 part divided by the scale
    double scale;
    bool mirror;
};
// False for a matrix that is not one (non-uniform scales, shears, a
// projective last row, a singular or non-finite matrix).
bool similarityOf(const double matrix[4][4], Similarity* similarity);
// Transforms an entity with its sub-entities and its extended data (1011
// transformed, 1041 scaled). The reactors are not told.
void transformEntity(Database& db, uint32_t id, const Similarity& similarity);

struct DrawingVars;
// The text drawing format: a drawing's text, and a text read into a bare
// database and the drawing's variables (false with "line N: why").
std::string drawingText(const Database& db, const DrawingVars& vars);
bool readDrawingText(const std::string& text, Database* db, DrawingVars* vars, std::string* error);
// The same with files; the reader refuses files larger than it reads.
bool saveDrawingFile(const Database& db, const DrawingVars& vars, const std::string& path, std::string* error);
bool loadDrawingFile(const std::string& path, Database* db, DrawingVars* vars, std::string* error);

// True when a test asked for this call of the named host function to be
// refused (tvhost::refuseCall); the call then fails as a host refuses.
bool callRefused(const char* function);

}  // namespace tvplat
