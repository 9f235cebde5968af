broken : dialog {
  : button { key = "accept"; label = "OK
