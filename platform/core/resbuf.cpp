// Result-buffer lists: making, copying, building and releasing them.
#include <cstdarg>
#include <cstring>

#include "core/hostcore.h"
#include "core/rbkind.h"
#include "tv/tvut.h"

namespace tvplat {

RbKind rbKind(int code)
{
    switch (code) {
    case TVT_REAL:
    case TVT_ANGLE:
    case TVT_ORIENT: return RbKind::Real;
    case TVT_POINT2D:
    case TVT_POINT3D: return RbKind::Point;
    case TVT_SHORT: return RbKind::Short;
    case TVT_LONG: return RbKind::Long;
    case TVT_STR:
    case TVT_DXF0:  // group 0 in lists built with tvutBuildList, where 0 ends the list
        return RbKind::Text;
    case TVT_ENAME:
    case TVT_PICKS: return RbKind::Name;
    case TVT_NONE:
    case TVT_VOID:
    case TVT_LB:
    case TVT_LE:
    case TVT_DOTE:
    case TVT_NIL:
    case TVT_T: return RbKind::None;
    default: break;
    }
    // The drawing's group codes.
    if (code == -1 || code == -2 || (code >= 330 && code <= 369))
        return RbKind::Name;
    if (code == -3)
        return RbKind::None;
    if (code == 1004 || (code >= 310 && code <= 319))
        return RbKind::Binary;
    if (code == -4 || (code >= 0 && code <= 9) || code == 100 || code == 102 || code == 105 ||
        (code >= 300 && code <= 329) || (code >= 390 && code <= 399) || (code >= 410 && code <= 419) ||
        (code >= 430 && code <= 439) || (code >= 470 && code <= 479) || code == 999 ||
        (code >= 1000 && code <= 1009 && code != 1004))
        return RbKind::Text;
    if ((code >= 10 && code <= 18) || (code >= 110 && code <= 112) || code == 210 || (code >= 1010 && code <= 1013))
        return RbKind::Point;
    if ((code >= 38 && code <= 59) || (code >= 140 && code <= 149) || (code >= 460 && code <= 469) ||
        (code >= 1040 && code <= 1042))
        return RbKind::Real;
    if ((code >= 60 && code <= 79) || (code >= 170 && code <= 179) || (code >= 270 && code <= 289) ||
        (code >= 370 && code <= 389) || (code >= 400 && code <= 409) || code == 1070)
        return RbKind::Short;
    if ((code >= 90 && code <= 99) || (code >= 420 && code <= 429) || (code >= 440 && code <= 459) || code == 1071)
        return RbKind::Long;
    return RbKind::None;
}

char* hostStrDup(std::string_view text)
{
    char* copy = static_cast<char*>(tvrl_malloc(text.size() + 1));
    if (copy) {
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
    }
    return copy;
}

}  // namespace tvplat

using tvplat::RbKind;
using tvplat::rbKind;

tvResbuf* tvutNewRb(int code)
{
    auto* item = static_cast<tvResbuf*>(tvrl_malloc(sizeof(tvResbuf)));
    if (item) {
        std::memset(item, 0, sizeof *item);
        item->code = static_cast<int16_t>(code);
    }
    return item;
}

int tvutRelRb(tvResbuf* list)
{
    while (list) {
        tvResbuf* next = list->next;
        RbKind kind = rbKind(list->code);
        if (kind == RbKind::Text)
            tvrl_free(list->value.text);
        else if (kind == RbKind::Binary)
            tvrl_free(list->value.binary.bytes);
        tvrl_free(list);
        list = next;
    }
    return TV_NORMAL;
}

tvResbuf* tvutCopyRb(const tvResbuf* item)
{
    if (!item)
        return nullptr;
    tvResbuf* copy = tvutNewRb(item->code);
    if (!copy)
        return nullptr;
    copy->value = item->value;
    copy->next = nullptr;
    RbKind kind = rbKind(item->code);
    if (kind == RbKind::Text && item->value.text) {
        copy->value.text = tvplat::hostStrDup(item->value.text);
        if (!copy->value.text) {
            tvrl_free(copy);
            return nullptr;
        }
    } else if (kind == RbKind::Binary) {
        int32_t n = item->value.binary.length > 0 ? item->value.binary.length : 0;
        copy->value.binary.length = n;
        copy->value.binary.bytes = nullptr;
        if (n > 0) {
            copy->value.binary.bytes = static_cast<unsigned char*>(tvrl_malloc(static_cast<size_t>(n)));
            if (!copy->value.binary.bytes) {
                tvrl_free(copy);
                return nullptr;
            }
            std::memcpy(copy->value.binary.bytes, item->value.binary.bytes, static_cast<size_t>(n));
        }
    }
    return copy;
}

tvResbuf* tvutCopyList(const tvResbuf* list)
{
    tvResbuf* head = nullptr;
    tvResbuf** tail = &head;
    for (; list; list = list->next) {
        tvResbuf* copy = tvutCopyRb(list);
        if (!copy) {
            tvutRelRb(head);
            return nullptr;
        }
        *tail = copy;
        tail = &copy->next;
    }
    return head;
}

namespace tvplat {

tvResbuf* buildListV(int code, va_list args)
{
    tvResbuf* head = nullptr;
    tvResbuf** tail = &head;
    bool failed = false;
    for (; code != 0; code = va_arg(args, int)) {
        tvResbuf* item = tvutNewRb(code);
        if (!item) {
            failed = true;
            break;
        }
        *tail = item;
        tail = &item->next;
        switch (rbKind(code)) {
        case RbKind::Real: item->value.real = va_arg(args, double); break;
        case RbKind::Point: {
            const double* p = va_arg(args, const double*);
            item->value.point[0] = p[0];
            item->value.point[1] = p[1];
            item->value.point[2] = code == TVT_POINT2D ? 0.0 : p[2];
            break;
        }
        case RbKind::Short: item->value.i16 = static_cast<int16_t>(va_arg(args, int)); break;
        case RbKind::Long: item->value.i64 = va_arg(args, long); break;
        case RbKind::Text: {
            const char* text = va_arg(args, const char*);
            item->value.text = tvplat::hostStrDup(text ? text : "");
            if (!item->value.text)
                failed = true;
            break;
        }
        case RbKind::Name: item->value.name = *va_arg(args, const tvdsName*); break;
        case RbKind::Binary:
            failed = true;  // chunks have no single-value form
            break;
        case RbKind::None:
            if (!(code >= 5000 && code <= 5021) && code != -3)
                failed = true;
            break;
        }
        if (failed)
            break;
    }
    if (failed) {
        tvutRelRb(head);
        return nullptr;
    }
    return head;
}

}  // namespace tvplat

tvResbuf* tvutBuildList(int code, ...)
{
    va_list args;
    va_start(args, code);
    tvResbuf* list = tvplat::buildListV(code, args);
    va_end(args);
    return list;
}

int tvutGroupType(int code)
{
    switch (rbKind(code)) {
    case RbKind::Text: return TVT_STR;
    case RbKind::Real: return TVT_REAL;
    case RbKind::Point: return TVT_POINT3D;
    case RbKind::Short: return TVT_SHORT;
    case RbKind::Long: return TVT_LONG;
    case RbKind::Name: return TVT_ENAME;
    case RbKind::Binary: return 1004;
    default: return TVT_NONE;
    }
}
