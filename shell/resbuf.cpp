/*
 * Searches host lists by code, swaps items in place and hands finished lists back. The link found
 * by rbFindCodeRef is what rbReplaceLink writes through, so the head needs no special case. Items
 * and lists passed to rbReplaceLink or returnValueList are taken over, even on failure, and the
 * caller must not release them.
 */
#include "shell/resbuf.h"

#include "shell/callcontext.h"
#include "shell/report.h"
#include "tv/tved.h"

tvResbuf* rbFindCode(int code, tvResbuf* list)
{
    if (list == nullptr)
        reportInternalError("1001");
    for (; list != nullptr; list = list->next)
        if (list->code == code)
            return list;
    return nullptr;
}

const tvResbuf* rbFindCode(int code, const tvResbuf* list) { return rbFindCode(code, const_cast<tvResbuf*>(list)); }

tvResbuf** rbFindCodeRef(int code, tvResbuf** head)
{
    if (head == nullptr || *head == nullptr)
        reportInternalError("1000");
    for (tvResbuf** link = head; *link != nullptr; link = &(*link)->next)
        if ((*link)->code == code)
            return link;
    return nullptr;
}

tvResbuf* rbReplaceLink(tvResbuf** link, tvResbuf* item)
{
    if (link == nullptr || item == nullptr) {
        if (item != nullptr)
            tvutRelRb(item);
        return nullptr;
    }
    tvResbuf* old = *link;
    if (old != nullptr) {
        item->next = old->next;
        // Cut off first, because tvutRelRb releases a whole chain and would take the rest of the
        // list, now hanging on the new item, with it.
        old->next = nullptr;
        tvutRelRb(old);
    }
    *link = item;
    return item;
}

int rbReleaseNull(tvResbuf** list)
{
    if (list == nullptr || *list == nullptr)
        return TV_NONE;
    tvResbuf* l = *list;
    *list = nullptr;
    return tvutRelRb(l);
}

int returnValueList(tvResbuf* list, int refused)
{
    if (callContext().inApiCall) {
        if (callContext().apiResult != nullptr) {
            tvutRelRb(*callContext().apiResult);
            *callContext().apiResult = list;
        } else {
            tvutRelRb(list);
        }
        return TV_NONE;
    }
    int status = list != nullptr ? tvedRetList(list) : tvedRetNil();
    tvutRelRb(list);
    return status == TV_NORMAL ? TV_NONE : refused;
}
