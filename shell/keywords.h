// Keyword lists of the catalogue: space-separated keywords, the local ones,
// an underscore, then the global ones ("Always Off_ALWAYS OFF").
#pragma once

// The 0-based position of the word among the local keywords, or among the
// global ones when the word starts with "_"; count when it is not found
// before the position reaches count. Compared without regard to case; the
// caller's word is not changed. A list without "_" has no global part.
int keywordIndex(const char* list, const char* word, int count);
