// The filter base, an image's reader (a region, mirrored) and the writing
// of a filter's rows into an image. A filter hands on one row at a time
// from its own buffer; getNextRow counts them against the height.
#include <algorithm>
#include <cstring>
#include <vector>

#include "ie70/engine.h"

// ---- the base ----

IeFilter::IeFilter(int) {}

// Gives back the one reference that setColorSpace took; a filter without a space has nothing to
// release.
IeFilter::~IeFilter()
{
    if (space_)
        space_->release();
}

// The base constructor sets no geometry, so a derived constructor calls this before it sizes its
// buffers from bytesPerRow or size.
void IeFilter::init(IeSize size, IePixTyp pixTyp, CsSpaceRep* space)
{
    size_ = size;
    pixTyp_ = pixTyp;
    setColorSpace(space);
    produced_ = 0;
}

IeSize IeFilter::size() const { return size_; }
IePixTyp IeFilter::pixTyp() const { return pixTyp_; }
CsSpaceRep* IeFilter::colorSpace() const { return space_; }

void IeFilter::setColorSpace(CsSpaceRep* space)
{
    // The new space gains its reference before the old one loses its own: setting the space
    // already held could otherwise destroy it in between.
    if (space)
        space->addRef();
    if (space_)
        space_->release();
    space_ = space;
}

int32_t IeFilter::bytesPerRow() const { return tvie::rowBytes(pixTyp_, size_.width); }

const uint8_t* IeFilter::getNextRow()
{
    if (produced_ >= size_.height)
        return nullptr;
    // A null row is not counted, so after a failure rowsRemaining still tells how many rows are
    // owed.
    const uint8_t* row = produceRow();
    if (row)
        ++produced_;
    return row;
}

bool IeFilter::restore()
{
    // The count restarts only once the derived class has rewound its source. The base's
    // processRestore refuses, so a filter that does not override it can be read just once.
    if (!processRestore())
        return false;
    produced_ = 0;
    return true;
}

int32_t IeFilter::rowsRemaining() const { return size_.height - produced_; }

bool IeFilter::isValid() const
{
    return size_.width > 0 && size_.height > 0 && pixTyp_ >= iePixTypBit && pixTyp_ <= iePixTypRgba;
}

IeReadContext* IeFilter::castToReadContext() { return nullptr; }

bool IeFilter::processRestore() { return false; }

// ---- an image's reader ----

namespace {

// Trusts its region: produceRow checks no bounds against the image, and relies on IeImgRep::reader
// having clipped the rectangle.
class ReaderFilter final : public IeFilter, public IeReadContext {
public:
    ReaderFilter(IeImgRep* image, int32_t x0, int32_t y0, int32_t w, int32_t h, int mirror)
        : IeFilter(0), image_(image), x0_(x0), y0_(y0), mirror_(mirror)
    {
        // The reference keeps the image's rows alive for as long as the filter may read them; the
        // destructor returns it.
        image_->addRef();
        init({w, h}, image->pixTyp(), image->colorSpace());
        row_.assign(static_cast<size_t>(std::max(bytesPerRow(), 0)), 0);
    }
    ~ReaderFilter() override { image_->release(); }

    const uint8_t* produceRow() override
    {
        IeSize s = size();
        int32_t r = next_++;
        if (r >= s.height)
            return nullptr;
        // Mirroring stays inside the region: with y0_ 10 and a height of 4, row 0 reads image row
        // 13 and row 3 reads row 10. Columns flip the same way below.
        int32_t y = y0_ + ((mirror_ & ieMirrorTopBottom) ? s.height - 1 - r : r);
        const uint8_t* from = image_->row(y);
        bool flip = (mirror_ & ieMirrorLeftRight) != 0;
        switch (pixTyp()) {
        case iePixTypBit:
            for (int32_t x = 0; x < s.width; ++x)
                tvie::setBit(row_.data(), x, tvie::bitAt(from, x0_ + (flip ? s.width - 1 - x : x)));
            break;
        case iePixTypByte:
            for (int32_t x = 0; x < s.width; ++x)
                row_[x] = from[x0_ + (flip ? s.width - 1 - x : x)];
            break;
        default:
            if (!flip) {
                std::memcpy(row_.data(), from + 4 * x0_, 4 * static_cast<size_t>(s.width));
            } else {
                for (int32_t x = 0; x < s.width; ++x)
                    std::memcpy(&row_[4 * x], from + 4 * (x0_ + s.width - 1 - x), 4);
            }
        }
        return row_.data();
    }
    bool processRestore() override
    {
        // getNextRow's own count is separate; restore resets it after this succeeds.
        next_ = 0;
        return true;
    }
    IeReadContext* castToReadContext() override { return this; }
    IeImgRep* sourceImage() const override { return image_; }

private:
    IeImgRep* image_;
    int32_t x0_, y0_;
    int mirror_;
    int32_t next_ = 0;
    std::vector<uint8_t> row_;
};

// A pixel of any type into the nearest of a destination's kind.
uint8_t nearestEntry(const CsSpaceRep* space, const uint8_t* rgba)
{
    // Without entries to search, the byte is the grey level itself. The weights add up to 1000 and
    // 500 rounds to nearest: pure red gives (76245 + 500) / 1000 = 76.
    if (!space || space->kind() == csKindGrey || space->entryCount() == 0)
        return static_cast<uint8_t>((rgba[0] * 299 + rgba[1] * 587 + rgba[2] * 114 + 500) / 1000);
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < space->entryCount(); ++i) {
        const uint8_t* e = space->entries() + 4 * i;
        long d = 0;
        for (int c = 0; c < 3; ++c)
            d += static_cast<long>(e[c] - rgba[c]) * (e[c] - rgba[c]);
        // The strict comparison keeps the lowest index among equal entries; -1 means none has been
        // measured yet.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

}  // namespace

// Takes the filter over and deletes it on failure too. After a short read the rows not delivered
// remain zero in rgba.
bool tvie::pullRgba(IeFilter* filter, IeSize* size, std::vector<uint8_t>* rgba)
{
    *size = filter->size();
    bool whole = filter->isValid();
    if (whole) {
        rgba->assign(4 * static_cast<size_t>(size->width) * static_cast<size_t>(size->height), 0);
        IePixTyp type = filter->pixTyp();
        CsSpaceRep* space = filter->colorSpace();
        for (int32_t y = 0; y < size->height && whole; ++y) {
            const uint8_t* row = filter->getNextRow();
            if (!row) {
                whole = false;
                break;
            }
            uint8_t* out = rgba->data() + 4 * static_cast<size_t>(y) * size->width;
            for (int32_t x = 0; x < size->width; ++x)
                pixelToRgba(type, space, row, x, out + 4 * x);
        }
    }
    delete filter;
    return whole;
}

IeFilter* IeImgRep::reader(IeSize region, IeOffset offset, int mirror, int, int)
{
    if (!isValid())
        return nullptr;
    // A negative offset moves to 0 without shrinking the region: offset -5 with width 20 reads
    // columns 0 to 19.
    int32_t x0 = std::max(0, offset.x), y0 = std::max(0, offset.y);
    int32_t w = region.width > 0 ? region.width : size_.width - x0;
    int32_t h = region.height > 0 ? region.height : size_.height - y0;
    // Clips to the image: width 100, offset 90 and region 20 leave 10 columns. An offset at or
    // past the edge leaves none, hence the null below.
    w = std::min(w, size_.width - x0);
    h = std::min(h, size_.height - y0);
    if (w <= 0 || h <= 0)
        return nullptr;
    return new ReaderFilter(this, x0, y0, w, h, mirror);
}

// Owns the filter from the call on, whatever the result. Rows that run out early still return 1,
// with the remaining image rows untouched.
int IeImgRep::write(IeFilter* filter, IeOffset position, int, int, int, IePixel, int)
{
    if (!filter)
        return 0;
    if (!isValid() || !filter->isValid()) {
        delete filter;
        return 0;
    }
    IeSize s = filter->size();
    IePixTyp from = filter->pixTyp();
    CsSpaceRep* fromSpace = filter->colorSpace();
    for (int32_t r = 0; r < s.height; ++r) {
        const uint8_t* source = filter->getNextRow();
        if (!source)
            break;
        int32_t y = position.y + r;
        // Skipped only after the row was pulled, since a filter yields its rows strictly in order.
        if (y < 0 || y >= size_.height)
            continue;
        uint8_t* to = row(y);
        // Source columns that land inside the image: position -3, source width 10 and image width
        // 5 give x from 3 to 7, written to columns 0 to 4.
        int32_t xs = std::max(0, -position.x), xe = std::min(s.width, size_.width - position.x);
        for (int32_t x = xs; x < xe; ++x) {
            int32_t dx = position.x + x;
            // Equal types copy raw values without consulting either colour space, so byte indices
            // keep their number even if the palettes differ.
            if (from == pixTyp_ && from == iePixTypBit) {
                tvie::setBit(to, dx, tvie::bitAt(source, x));
            } else if (from == pixTyp_ && from == iePixTypByte) {
                to[dx] = source[x];
            } else if (from == pixTyp_) {
                std::memcpy(to + 4 * dx, source + 4 * x, 4);
            } else {
                uint8_t rgba[4];
                tvie::pixelToRgba(from, fromSpace, source, x, rgba);
                switch (pixTyp_) {
                // Set when the three channels average at least 128: 255, 255, 0 sums to 510 and
                // sets the bit, 200, 100, 80 sums to 380 and clears it.
                case iePixTypBit: tvie::setBit(to, dx, rgba[0] + rgba[1] + rgba[2] >= 3 * 128); break;
                case iePixTypByte: to[dx] = nearestEntry(space_, rgba); break;
                case iePixTypRgbx: std::memcpy(to + 4 * dx, rgba, 3), to[4 * dx + 3] = 255; break;
                default: std::memcpy(to + 4 * dx, rgba, 4);
                }
            }
        }
    }
    delete filter;
    return 1;
}
