// Dialogs of the Render module, loaded by the host's dialog system at
// start-up. The editing commands' dialogs join this file as they are built;
// every dialog keeps the standard keys "accept", "cancel", "help" and
// "error" where it has such tiles.

// Yes/no question asked from inside another dialog: "dialog" takes the
// title, "line1" and "line2" the question.
cancel_ok_32 : dialog {
    key = "dialog";
    label = "Render";
    : text { key = "line1"; width = 40; }
    : text { key = "line2"; width = 40; }
    : row {
        : button { key = "accept"; label = "OK"; is_default = true; width = 10; }
        : button { key = "cancel"; label = "Cancel"; is_cancel = true; width = 10; }
    }
}

// Program information: the render header's texts and the list of extras.
pref_info : dialog {
    label = "Render Information";
    : text { key = "prodname"; width = 60; }
    : text { key = "cyears"; width = 60; }
    : text { key = "release"; width = 60; }
    : text { key = "rendering"; width = 60; }
    : text { key = "rendname"; width = 60; }
    : text { key = "hardcopy"; width = 60; }
    : text { key = "hardname"; width = 60; }
    : list_box { key = "extras"; height = 8; width = 60; }
    : button { key = "accept"; label = "OK"; is_default = true; is_cancel = true; width = 10; fixed_width = true; alignment = centered; }
}
