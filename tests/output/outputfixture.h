// The output and pipeline tests run the module's code against the host in
// this process: a fresh host and document, the shipped catalogue, the one
// request record allocated, and a recording driver that keeps every
// request it is sent (and may answer as a test says).
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "drawingdata/renderdata.h"
#include "output/outputdriver.h"
#include "output/outputrequest.h"
#include "output/outputstage.h"
#include "pipeline/pipeline.h"
#include "shell/callcontext.h"
#include "shell/hostfixture.h"
#include "shell/msgprint.h"

struct SeenRequest {
    int code;
    std::array<unsigned char, outputRequestSize> bytes;
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8); }
    std::int16_t i16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(std::size_t at) const { return u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16; }
};

inline std::vector<SeenRequest> seenRequests;
// What the recording driver does after it has kept the request.
inline std::function<void(OutputRequest*)> recordingAnswer;

inline void recordingDriver(OutputRequest* r)
{
    SeenRequest seen{reqU16(r, reqCode), {}};
    std::memcpy(seen.bytes.data(), r->bytes, outputRequestSize);
    seenRequests.push_back(seen);
    if (recordingAnswer)
        recordingAnswer(r);
}

inline std::vector<int> seenCodes()
{
    std::vector<int> codes;
    for (const SeenRequest& s : seenRequests)
        codes.push_back(s.code);
    return codes;
}

class OutputFixture : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        drawingData = drawingDataDefaults();
        outputData = outputDefaults();
        pipelineData = pipelineDefaults();
        callContext() = CallContext{};
        ASSERT_TRUE(outputRequestAllocate());
        for (int i = 0; i < driverPaletteSlots; ++i)
            driverPaletteHandles()[i] = -1;
        seenRequests.clear();
        recordingAnswer = nullptr;
    }
    void TearDown() override
    {
        runProtected([] {
            freeViewportImage();
            closeOutputDrivers();
            statListFree(statisticsList());
            lightTableFree();
        });
        seenRequests.clear();
        recordingAnswer = nullptr;
        drawingDataRelease(&drawingData);
        drawingData = drawingDataDefaults();
        outputData = outputDefaults();
        pipelineData = pipelineDefaults();
        callContext() = CallContext{};
        setViewportOutputState(ViewportOutputState{});
        HostFixture::TearDown();
    }

    bool has(const std::string& piece) const { return transcript.find(piece) != std::string::npos; }

    // A device descriptor of its own as the current device (freed by the
    // fixture's close).
    static OutputDeviceDesc* deviceOf(std::uint16_t flags, int width, int height)
    {
        OutputDriverState& s = outputDrivers();
        OutputDeviceDesc* d = newDeviceDesc();
        d->flags = flags;
        d->width = static_cast<std::int16_t>(width);
        d->height = static_cast<std::int16_t>(height);
        freeDeviceDesc(&s.windowDeviceDesc);
        s.windowDeviceDesc = d;
        s.windowOutputDriver = recordingDriver;
        selectWindowDestination();
        return d;
    }
};
