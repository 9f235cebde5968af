@include "f1.dcl"
@include "f2.dcl"
main_dlg : dialog { label = "Main"; my_row; deep_col; ok_cancel; }
@@@@
@include "f2.dcl"
my_row : row { : button { key = "b"; label = "B"; } deep_col; }
@@@@
@include "f3.dcl"
deep_col : column { : edit_box { key = "e"; edit_width = 8; } leaf; }
@@@@
leaf : boxed_column { : toggle { key = "t"; label = "T"; value = "1"; } }
