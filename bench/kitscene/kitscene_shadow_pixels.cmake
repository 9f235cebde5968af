# Renders a box floating over a ground square under a light straight above
# with one --shadows form (FORM) through kitscene (KITSCENE) into OUT, and
# checks two pixels of the 200x150 picture against the diffuse shader's
# numbers (0.4 N.L + 0.3 A) C, C = 0.8: the centre sees (0, 0, 2), under
# the box, lit by the ambient 0.1 alone (6); column 144 of the middle row
# sees (2, 0, 2), beside the box, lit from straight above (87).
execute_process(
  COMMAND ${KITSCENE} --out ${OUT} --width 200 --height 150 --camera 0,3,-4:0,0,2
          --light ambient:0.1,0.1,0.1 --light distant:0,1,0 --material diffuse:0.8,0.8,0.8
          --plane 0,8 --box -0.5,1,1.5:0.5,1.5,2.5 --shadows ${FORM}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kitscene --shadows ${FORM} failed: ${status}")
endif()
file(READ ${OUT} header LIMIT 15)
if(NOT header STREQUAL "P6\n200 150\n255\n")
  message(FATAL_ERROR "${OUT} is no 200x150 PPM")
endif()
function(check_pixel col row expected what)
  math(EXPR offset "15 + 3 * (${row} * 200 + ${col})")
  file(READ ${OUT} rgb OFFSET ${offset} LIMIT 3 HEX)
  foreach(at 0 2 4)
    string(SUBSTRING ${rgb} ${at} 2 byte)
    math(EXPR value "0x${byte}")
    math(EXPR off "${value} - ${expected}")
    if(off GREATER 1 OR off LESS -1)
      message(FATAL_ERROR "--shadows ${FORM}: the ${what} pixel ${col},${row} is ${value}, not ${expected}")
    endif()
  endforeach()
endfunction()
check_pixel(100 75 6 "shadowed")
check_pixel(144 75 87 "lit")
