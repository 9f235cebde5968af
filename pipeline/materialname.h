// The material list's side of a shader insert renamed by the user.
#pragma once

// The material entry bound to the handle takes the name, unless another
// entry bears it already (compared without regard to case): 1 when the
// entry now bears the name, else 0.
int materialNameCompare(const char* handle, const char* name);
