/*
 * Holds the head and count of a linked list of facet records, and frees or reverses it.
 */
#include "shell/extentslist.h"

#include "shell/memory.h"

ExtentsRecord* extentsListHead = nullptr;
int extentsListCount = 0;

void freeExtentsList()
{
    ExtentsRecord* record = extentsListHead;
    while (record != nullptr) {
        // The link is read before the record that holds it is freed.
        ExtentsRecord* next = record->next;
        rendFreeNull(&record->vertices);
        rendFreeNull(&record->facetCopy);
        rendFreeNull(&record->normalCopy);
        rendFree(record);
        record = next;
    }
    extentsListHead = nullptr;
    extentsListCount = 0;
}

// Relinks the records in place and leaves extentsListHead alone, so the caller must store the
// answer.
ExtentsRecord* reverseRecordList(ExtentsRecord* head)
{
    ExtentsRecord* reversed = nullptr;
    while (head != nullptr) {
        ExtentsRecord* next = head->next;
        head->next = reversed;
        reversed = head;
        head = next;
    }
    return reversed;
}
