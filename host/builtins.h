// The host's built-in functions of its programming language.
#pragma once

#include "lisp/eval.h"

namespace tvrl {

// Defines the language's own functions (arithmetic, lists, texts, output)
// and the host's (system variables, settings, files, documents, modules,
// commands, the numbered entry of other modules, traces).
void defineBuiltins(tvlisp::Evaluator& evaluator);

}  // namespace tvrl
