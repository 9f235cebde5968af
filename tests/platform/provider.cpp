// tvprovider.tvx: a geometry provider for tests. An entity whose
// LMV_INVOKE data names "TVPROVIDER" is handed by a renderer to
// "c:tvprovider" with (1, 2 or 8, entity, slot, buffer address, size);
// the provider fills the exchange buffer with the next batch of its plan
// and answers the batch's answer. A call whose second short is 8 (the stop
// call) takes no batch and answers 8, as does a call when the plan is
// spent (an empty batch).
//
//   (c:tvprovider-plan batch ...)  sets the plan, forgets the calls
//     batch:  (answer [count] record ...)  count: the record count to
//             write at offset 4 instead of the records' number
//     record: (letter colour flags vertexCount (point ...) [(normal ...)])
//             letter "U", "V", "W" or any other (a bad one); at most four
//             points and normals are written, vertexCount as given
//   (c:tvprovider-calls)  answers ((short1 short2 handle size) ...)
//
// The buffer: offset 4 i16 count, records from 12, each in a slot of
// 168 bytes ('U' and bad letters) or 264 ('V', 'W'): i16 letter at 0, u16
// flags at 4, i16 vertex count at 8, vertices at 40 (24 bytes each),
// 'V' normals at 136, u16 colour at 144 ('U', 'W') or 240 ('V'). Nothing
// is written past the size given, nor past 8192 bytes.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvrx.h"
#include "tv/tvut.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

enum { codeProvide = 1, codePlan = 2, codeCalls = 3 };

constexpr long bufferBytes = 8192;
constexpr size_t countAt = 4, recordsAt = 12;
constexpr size_t smallSlot = 168, largeSlot = 264;
constexpr size_t flagsAt = 4, vertexCountAt = 8, verticesAt = 40, normalsAt = 136;
constexpr size_t colourAt = 144, colourOfVAt = 240;
constexpr int mostVertices = 4;
constexpr int stopCall = 8;
constexpr int answerEnd = 8;

struct Record {
    char letter = 'U';
    int colour = 7;
    int flags = 0;
    int vertexCount = 0;
    std::vector<double> points;   // three a point
    std::vector<double> normals;  // three a normal
};

struct Batch {
    int answer = answerEnd;
    int count = -1;  // -1: the records' number
    std::vector<Record> records;
};

struct Call {
    int first = 0, second = 0;
    std::string handle;
    long size = 0;
};

std::vector<Batch> plan;
size_t nextBatch = 0;
std::vector<Call> calls;

long integerOf(const tvResbuf* rb)
{
    if (rb->code == TVT_SHORT)
        return rb->value.i16;
    if (rb->code == TVT_LONG)
        return static_cast<long>(rb->value.i64);
    if (rb->code == TVT_REAL)
        return static_cast<long>(rb->value.real);
    return 0;
}

bool isInteger(const tvResbuf* rb) { return rb && (rb->code == TVT_SHORT || rb->code == TVT_LONG); }

// The item after the list that starts at rb (rb is its 5016).
const tvResbuf* skipList(const tvResbuf* rb)
{
    int depth = 0;
    for (; rb; rb = rb->next) {
        if (rb->code == TVT_LB)
            ++depth;
        else if (rb->code == TVT_LE && --depth == 0)
            return rb->next;
    }
    return nullptr;
}

// Points of a list (5016 point ... 5017) into values; the item after it.
const tvResbuf* readPoints(const tvResbuf* rb, std::vector<double>* values)
{
    if (!rb)
        return nullptr;
    if (rb->code == TVT_POINT3D || rb->code == TVT_POINT2D) {
        values->insert(values->end(), rb->value.point, rb->value.point + 3);
        return rb->next;
    }
    if (rb->code != TVT_LB)
        return rb->next;
    for (const tvResbuf* p = rb->next; p && p->code != TVT_LE; p = p->next)
        if (p->code == TVT_POINT3D || p->code == TVT_POINT2D)
            values->insert(values->end(), p->value.point, p->value.point + 3);
    return skipList(rb);
}

// A record list; the item after it.
const tvResbuf* readRecord(const tvResbuf* rb, Record* r)
{
    const tvResbuf* end = skipList(rb);
    const tvResbuf* p = rb->next;
    if (p && p->code == TVT_STR && p->value.text) {
        r->letter = p->value.text[0];
        p = p->next;
    }
    if (isInteger(p)) {
        r->colour = static_cast<int>(integerOf(p));
        p = p->next;
    }
    if (isInteger(p)) {
        r->flags = static_cast<int>(integerOf(p));
        p = p->next;
    }
    if (isInteger(p)) {
        r->vertexCount = static_cast<int>(integerOf(p));
        p = p->next;
    }
    if (p && p != end && p->code != TVT_LE)
        p = readPoints(p, &r->points);
    if (p && p != end && p->code != TVT_LE)
        readPoints(p, &r->normals);
    return end;
}

void setPlan(const tvResbuf* args)
{
    plan.clear();
    nextBatch = 0;
    calls.clear();
    for (const tvResbuf* rb = args; rb;) {
        if (rb->code != TVT_LB) {
            rb = rb->next;
            continue;
        }
        const tvResbuf* end = skipList(rb);
        Batch batch;
        const tvResbuf* p = rb->next;
        if (isInteger(p)) {
            batch.answer = static_cast<int>(integerOf(p));
            p = p->next;
        }
        if (isInteger(p)) {
            batch.count = static_cast<int>(integerOf(p));
            p = p->next;
        }
        while (p && p != end && p->code == TVT_LB) {
            Record r;
            p = readRecord(p, &r);
            batch.records.push_back(r);
        }
        plan.push_back(batch);
        rb = end;
    }
}

void put16(unsigned char* at, int value)
{
    uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(at, &v, sizeof v);
}

void putPoints(unsigned char* at, const std::vector<double>& values)
{
    size_t n = std::min<size_t>(values.size() / 3, mostVertices);
    if (n)
        std::memcpy(at, values.data(), n * 3 * sizeof(double));
}

// Writes the batch into buffer (size bytes); the records that do not fit
// are left out.
void fill(unsigned char* buffer, size_t size, const Batch& batch)
{
    std::memset(buffer, 0, std::min(size, recordsAt));
    if (size < recordsAt)
        return;
    size_t at = recordsAt;
    for (const Record& r : batch.records) {
        size_t slot = r.letter == 'V' || r.letter == 'W' ? largeSlot : smallSlot;
        if (at + slot > size)
            break;
        unsigned char* s = buffer + at;
        std::memset(s, 0, slot);
        put16(s, r.letter);
        put16(s + flagsAt, r.flags);
        put16(s + vertexCountAt, r.vertexCount);
        putPoints(s + verticesAt, r.points);
        if (r.letter == 'V') {
            putPoints(s + normalsAt, r.normals);
            put16(s + colourOfVAt, r.colour);
        } else {
            put16(s + colourAt, r.colour);
        }
        at += slot;
    }
    put16(buffer + countAt, batch.count >= 0 ? batch.count : static_cast<int>(batch.records.size()));
}

std::string handleOf(const tvdsName& entity)
{
    std::string handle;
    tvResbuf* list = tvdbEntGet(&entity);
    for (const tvResbuf* rb = list; rb; rb = rb->next)
        if (rb->code == 5 && rb->value.text)
            handle = rb->value.text;
    tvutRelRb(list);
    return handle;
}

int provide()
{
    // (1 2 entity slot address size)
    const tvResbuf* args = tvedGetArgs();
    const tvResbuf* item[6] = {};
    const tvResbuf* rb = args;
    for (int i = 0; i < 6 && rb; ++i, rb = rb->next)
        item[i] = rb;
    if (!item[5] || item[2]->code != TVT_ENAME || item[4]->code != TVT_LONG || item[5]->code != TVT_LONG)
        return TVRX_RET_ERROR;
    Call call;
    call.first = static_cast<int>(integerOf(item[0]));
    call.second = static_cast<int>(integerOf(item[1]));
    call.handle = handleOf(item[2]->value.name);
    call.size = static_cast<long>(item[5]->value.i64);
    calls.push_back(call);
    auto* buffer = reinterpret_cast<unsigned char*>(static_cast<intptr_t>(item[4]->value.i64));
    size_t size = static_cast<size_t>(std::clamp(call.size, 0L, bufferBytes));
    if (!buffer)
        return TVRX_RET_ERROR;
    if (call.second == stopCall || nextBatch >= plan.size()) {
        fill(buffer, size, Batch());
        tvedRetInt(answerEnd);
        return TVRX_RET_OK;
    }
    const Batch& batch = plan[nextBatch++];
    fill(buffer, size, batch);
    tvedRetInt(batch.answer);
    return TVRX_RET_OK;
}

int answerCalls()
{
    if (calls.empty())
        return tvedRetNil();
    tvResbuf* head = tvutBuildList(TVT_LB, 0);
    tvResbuf* tail = head;
    for (const Call& c : calls) {
        tail->next = tvutBuildList(
            TVT_LB, TVT_SHORT, c.first, TVT_SHORT, c.second, TVT_STR, c.handle.c_str(), TVT_LONG, c.size, TVT_LE, 0);
        while (tail->next)
            tail = tail->next;
    }
    tail->next = tvutBuildList(TVT_LE, 0);
    tvedRetList(head);
    tvutRelRb(head);
    return TVRX_RET_OK;
}

}  // namespace

EXPORT int tvrxGetApiVersion() { return TVRX_API_VERSION; }

EXPORT int tvrxEntryPoint(int message, void* packet)
{
    switch (message) {
    case TVRX_INITIALISE:
        tvrxRegisterAppMDIAware(packet);
        tvrxUnlockApplication(packet);
        return TVRX_RET_OK;
    case TVRX_DRAWING_LOADED:
        tvdbRegApp("LMV_INVOKE");
        tvdbRegApp("TVPROVIDER");
        tvedDefun("c:tvprovider", codeProvide);
        tvedDefun("c:tvprovider-plan", codePlan);
        tvedDefun("c:tvprovider-calls", codeCalls);
        return TVRX_RET_OK;
    case TVRX_INVOKE:
        switch (tvedGetFunCode()) {
        case codeProvide: return provide();
        case codePlan:
            setPlan(tvedGetArgs());
            tvedRetT();
            return TVRX_RET_OK;
        case codeCalls: return answerCalls();
        }
        return TVRX_RET_ERROR;
    case TVRX_UNLOAD:
        plan.clear();
        calls.clear();
        return TVRX_RET_OK;
    }
    return TVRX_RET_OK;
}
