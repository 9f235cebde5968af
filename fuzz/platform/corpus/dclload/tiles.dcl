d : dialog { : list_box { key = "l"; list = "a\nb"; } : popup_list { key = "p"; } : slider { key = "s"; min_value = 0; max_value = 10; } : image_button { key = "i"; width = 10; height = 4; } : radio_row { : radio_button { key = "r1"; } : radio_button { key = "r2"; } } errtile; ok_cancel_help; }
bad : dialog { : no_such_tile { } }
