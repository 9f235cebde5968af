// Background and fog records: layouts, defaults and readers. The readers
// take the items by position only after the record's layout was checked,
// and a name is copied only when it fits its member whole.
#include "drawingdata/environment.h"

#include <cstring>

#include "drawingdata/renderdata.h"

namespace {

const FieldDefault fogFields[fogFieldCount] = {
    intField(0),                // 5 enable
    intField(0),                // 6 fog background
    realField(0.0),             // 7 near distance
    realField(1.0),             // 8 far distance
    realField(0.0),             // 9 near percentage
    realField(1.0),             // 10 far percentage
    pointField(0.5, 0.5, 0.5),  // 11 colour
};

const FieldDefault bgFields[bgFieldCount] = {
    intField(backgroundSolid),     // 5 kind
    intField(1),                   // 6 host colour
    pointField(0.0, 0.0, 0.0),     // 7 solid colour
    pointField(1.0, 0.0, 0.0),     // 8 gradient colours
    pointField(0.0, 1.0, 0.0),     // 9
    pointField(0.0, 0.0, 1.0),     // 10
    realField(0.5),                // 11 horizon
    realField(0.33),               // 12 height
    realField(0.0),                // 13 rotation
    textField("", imageNameSize),  // 14 image name
    intField(1),                   // 15 environment lock
    textField("", imageNameSize),  // 16 environment name
    intField(1),                   // 17 fit to screen
    intField(1),                   // 18 tiling
    realField(1.0),                // 19 scale X
    realField(1.0),                // 20 scale Y
    realField(0.0),                // 21 offset X
    realField(0.0),                // 22 offset Y
    intField(0),                   // 23 image aspect
};

// A walk over a record's fields from 5 on, each taken only when its code
// is the expected one.
class FieldReader {
public:
    explicit FieldReader(const tvResbuf* list) : item_(recordField(list, firstValueField)) {}
    void integer(std::int32_t& out)
    {
        if (take(TVG_XD_INT16))
            out = current_->value.i16;
    }
    void real(double& out)
    {
        if (take(TVG_XD_REAL))
            out = current_->value.real;
    }
    void point(double out[3])
    {
        if (take(TVG_XD_POINT))
            std::memcpy(out, current_->value.point, 3 * sizeof(double));
    }
    void text(char* out, std::size_t size)
    {
        if (take(TVG_XD_STRING) && current_->value.text != nullptr && std::strlen(current_->value.text) < size)
            std::strcpy(out, current_->value.text);
    }

private:
    bool take(int code)
    {
        current_ = item_;
        if (item_ != nullptr)
            item_ = item_->next;
        return current_ != nullptr && current_->code == code;
    }
    const tvResbuf* item_;
    const tvResbuf* current_ = nullptr;
};

}  // namespace

BackgroundRecord backgroundDefaults()
{
    BackgroundRecord b{};
    b.useHostColour = 1;
    b.gradientColour1[0] = 1.0;
    b.gradientColour2[1] = 1.0;
    b.gradientColour3[2] = 1.0;
    b.horizon = 0.5;
    b.height = 0.33;
    b.lockEnvironment = 1;
    b.fitToScreen = 1;
    b.tiling = 1;
    b.scaleX = b.scaleY = 1.0;
    return b;
}

FogRecord fogDefaults()
{
    FogRecord f{};
    f.farDistance = 1.0;
    f.farPercentage = 1.0;
    f.colour[0] = f.colour[1] = f.colour[2] = 0.5;
    return f;
}

const FieldDefault* fogLayout() { return fogFields; }

const FieldDefault* bgLayout() { return bgFields; }

void fogRecordRead(const tvResbuf* list)
{
    FogRecord f = fogDefaults();
    FieldReader r(list);
    r.integer(f.enable);
    r.integer(f.fogBackground);
    r.real(f.nearDistance);
    r.real(f.farDistance);
    r.real(f.nearPercentage);
    r.real(f.farPercentage);
    r.point(f.colour);
    drawingData.fog = f;
}

void bgRecordRead(const tvResbuf* list)
{
    BackgroundRecord b = backgroundDefaults();
    b.aspectLock = drawingData.background.aspectLock;
    FieldReader r(list);
    r.integer(b.kind);
    r.integer(b.useHostColour);
    r.point(b.solidColour);
    r.point(b.gradientColour1);
    r.point(b.gradientColour2);
    r.point(b.gradientColour3);
    r.real(b.horizon);
    r.real(b.height);
    r.real(b.rotation);
    r.text(b.imageName, sizeof b.imageName);
    r.integer(b.lockEnvironment);
    r.text(b.environmentName, sizeof b.environmentName);
    r.integer(b.fitToScreen);
    r.integer(b.tiling);
    r.real(b.scaleX);
    r.real(b.scaleY);
    r.real(b.offsetX);
    r.real(b.offsetY);
    r.integer(b.useImageAspect);
    drawingData.background = b;
}
