// The kit's system layer in one include: memory and objects, numeric
// helpers, tokenizers, parameter readers, streams and files, matrices, the
// statistics log and timer, and the system module's version record.
#pragma once

#include "kit/core/matrix.h"
#include "kit/core/memory.h"
#include "kit/core/numeric.h"
#include "kit/core/params.h"
#include "kit/core/stats.h"
#include "kit/core/status.h"
#include "kit/core/stream.h"
#include "kit/core/tokens.h"
#include "kit/core/version.h"
