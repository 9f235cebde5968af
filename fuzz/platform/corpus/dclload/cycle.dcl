@include "f1.dcl"
d : dialog { x; }
@@@@
@include "main.dcl"
x : row { }
