// Release and lookup of mesh-file materials. Every owned part comes from
// the module allocator; a null part is skipped.
#include "kltio/kltmaterial.h"

#include <cstring>

#include "shell/memory.h"

// Frees the parts before the material that points to them. It does not follow or unlink next, so a
// caller holding a list must read next first.
void kltMaterialFree(KltMaterial* material)
{
    if (material == nullptr)
        return;
    for (KltMapSlot*& slot : material->mapsWithStrength)
        rendFreeNull(&slot);
    for (KltMapSlot*& slot : material->mapsWithoutStrength)
        rendFreeNull(&slot);
    rendFreeNull(&material->recordA310);
    for (KltRawBlock*& block : material->rawBlocks) {
        // The bytes go first, since their pointer is lost with the block.
        if (block != nullptr)
            rendFreeNull(&block->bytes);
        rendFreeNull(&block);
    }
    if (KltProcedural* p = material->procedural) {
        rendFreeNull(&p->granite);
        rendFreeNull(&p->marble);
        rendFreeNull(&p->wood);
        rendFreeNull(&material->procedural);
    }
    rendFree(material);
}

// Empties the caller's head before freeing, so it never points at a freed material.
void kltMaterialListFree(KltMaterial** head)
{
    if (head == nullptr)
        return;
    KltMaterial* m = *head;
    *head = nullptr;
    while (m != nullptr) {
        KltMaterial* next = m->next;
        kltMaterialFree(m);
        m = next;
    }
}

// Compares at most kltNameSize characters, case included, and returns the first match; an empty
// list gives null. The result still belongs to the list.
KltMaterial* kltMaterialFind(const char* name, KltMaterial* list)
{
    if (name == nullptr)
        return nullptr;
    for (KltMaterial* m = list; m != nullptr; m = m->next)
        if (std::strncmp(m->name, name, kltNameSize) == 0)
            return m;
    return nullptr;
}

double dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
