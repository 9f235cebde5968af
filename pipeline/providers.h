// Geometry providers: other applications that deliver the facets of their
// own entities through the 8 KB exchange buffer, a batch a call, and
// answer 6 (more follows), 7 (the last batch) or 8 (the host facets the
// entity itself).
#pragma once

#include <string>

#include "tv/tvcore.h"

struct MaterialRecord;

inline constexpr long exchangeBufferBytes = 8192;

// Hands each entity of the provider set to its application. An entity
// finished by its provider (answer 7) leaves the main set. The number of
// entities handled; -1 on a failure, -2 after the user's break.
int invokeGeometryProviders(const tvdsName* providers, const tvdsName* mainSet);
// Reports a failed provider call once per function, counting repeats;
// null flushes the count.
void reportProviderFailure(const char* name);
// One batch of the exchange buffer (exchangeBufferBytes) to facets:
// records of 3 or 4 vertices, the batch ended at the buffer's end or at an
// unknown letter (66/4 with the provider's name). 0, or -1 when the facet
// callback failed.
int providerBatchToFacets(const unsigned char* buffer, int answer, MaterialRecord* material, const std::string& name);
