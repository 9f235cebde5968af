// The host's built-in functions of its programming language.
#pragma once

#include "lisp/eval.h"

namespace tvrl {

// Defines the language's own functions (arithmetic, lists, texts, output)
// and the host's (system variables, settings, files, documents, modules,
// commands, the numbered entry of other modules, traces).
void defineBuiltins(tvlisp::Evaluator& evaluator);
// The drawing's: entities, selection sets, tables, dictionaries, drawing
// files, and the answers and dialog steps a script queues.
void defineDrawingBuiltins(tvlisp::Evaluator& evaluator);
// The graphics system's: the viewports' size and pictures, the current
// view, the host's libraries.
void defineGraphicsBuiltins(tvlisp::Evaluator& evaluator);

// A host step on one text that answers false with a reason (load a module,
// save a drawing, ...).
using HostTextStep = bool (*)(const std::string& text, std::string* error);
// A built-in that runs the step on its one text argument: T, or the
// step's reason as the error of the expression.
tvlisp::Builtin textStepBuiltin(const char* name, HostTextStep step);

}  // namespace tvrl
