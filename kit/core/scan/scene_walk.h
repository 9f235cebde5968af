// What the scan-line and depth renderers share before they scan: the
// instance tree built from the application's scene root, the bound passes
// over it, and the visibility of a bound in the current view.
#pragma once

#include <cstdint>

struct VlBound;
struct VlBoxViewer;
struct VlInstMarker;
struct VlRenderer;

// Instance flags of the scan renderers beyond the instance's own.
enum : uint32_t {
    kInstMerged = 0x20,         // the bound is united into the parent's
    kInstShared = 0x40,         // the bound stands for the parent's (no bound of its own)
    kInstHidden = 0x80,         // only rays may see it
    kInstHoldsNothing = 0x200,  // no primitives, and children that hold nothing
};

// Asks the application for the scene root and its bound and builds the
// instance tree: 0, -1 when the root callback answers -1, 0x40000000 when
// the bound callback does, or the traversal's failure.
int32_t buildInstanceTree(VlRenderer* renderer);
// The bound passes: children first each instance's bound takes its
// children's, parent first an instance without a bound is settled, and a
// second merge when a child's bound is not inside its parent's.
void instanceBoundPasses(VlRenderer* renderer);

// The visibility of a bound through the instance's matrix: 1 wholly inside,
// 0 straddling, -1 outside, with its top and bottom sample rows.
struct Visibility {
    int32_t cls;
    float top, bottom;
};
// The visibility of b (inside: the instance is known to be wholly inside the
// view, so only its rows are found). A failed test goes to the application's
// error callback; its zero answer gives a conservative visibility.
int32_t boundVisibility(VlRenderer* r, const VlInstMarker* s, const VlBound* b, bool inside, Visibility* v);
// The same through a viewer made ready for the instance's matrix and the
// renderer's view box, for the many bounds of one instance.
int32_t boundVisibilityWith(VlRenderer* r, const VlBoxViewer* viewer, const VlBound* b, bool inside, Visibility* v);

// The primitives still on a state after a render that did not reach them:
// each holds its owner, so they go before the states do.
int32_t dropInstancePrims(VlRenderer* renderer, VlInstMarker* state, void* value);
