// The kit's system layer in one include: memory and objects, numeric
// helpers, tokenizers, parameter readers, streams and files, matrices, the
// statistics log and timer, and the system module's version record.
#pragma once

#include "kit/core/system/matrix.h"
#include "kit/core/system/memory.h"
#include "kit/core/system/numeric.h"
#include "kit/core/system/params.h"
#include "kit/core/system/stats.h"
#include "kit/core/system/status.h"
#include "kit/core/system/stream.h"
#include "kit/core/system/tokens.h"
#include "kit/core/system/version.h"
