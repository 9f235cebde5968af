// The module's blocks with attributes, defined and inserted through the
// host's entity make so that no prompt or dialog appears (the shader block
// of the materials among them), and the test the light, shader and
// material routines make before they insert one of the module's blocks.
#pragma once

// A (tag, text) pair: for a definition the prompt, for an insert the value.
// A list of pairs ends with a null tag.
struct AttributeText {
    const char* tag;
    const char* text;
};

// Defines the block on layer UMBRIX, based at the world origin given in
// the current UCS, with an invisible attribute definition per pair, when
// the drawing has no block of that name (an existing block is left
// alone). 5100; -5001 after its message when the host did not finish the
// definition, so that the caller stops. A refused BLOCK or ATTDEF ends the
// call (internal errors "1009", "1008").
int blockDefineWithAttributes(const char* name, const AttributeText* pairs);

// Makes an insert of the block on the current layer, in model space, with
// an invisible attribute per pair: the host's status of the closing
// SEQEND. A refused INSERT, ATTRIB or SEQEND ends the call (internal
// errors "1005", "1007", "1006").
int insertWithAttributes(const char* name, const double point[3], double xScale, double yScale, double rotation,
                         const AttributeText* pairs);

// One attribute definition or attribute of the block or insert being
// made; visible 0 makes it invisible. The host's status.
int attdefMake(const char* tag, const char* prompt, int visible);
int attribMake(const char* tag, const char* value, int visible);

// 1 when the drawing defines the block or a block drawing "<name>.tvd" is
// found on the host's search path, else 0.
int blockExists(const char* name);
