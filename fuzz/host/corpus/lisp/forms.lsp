(setq a 1 b 2.5 c "text\n\e\x01" d (quote sym))
(list 1 (list 2 (list 3)) (cons 1 2) nil T)
'(a . b)
; comment
"unclosed