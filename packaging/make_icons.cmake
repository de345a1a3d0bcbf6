# Draws the application icon from the sample head: one large picture and its coverage
# from the sample's renderer, made into a picture with a clear background and scaled to
# every size (ImageMagick). Run by the build: cmake -DRENDER= -DCONVERT= -DMODEL= -DOUT=
# -DSIZES=16,32,... -P make_icons.cmake
file(MAKE_DIRECTORY ${OUT})
string(REPLACE "," ";" SIZES "${SIZES}")
# Three-quarter view, a little from above, as the head is best known.
execute_process(COMMAND ${RENDER} --size 512 512 --yaw 28 --pitch 8 --out ${OUT}/head.ppm --mask ${OUT}/head.pgm ${MODEL}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the sample renderer could not draw ${MODEL}")
endif()
foreach(size ${SIZES})
  file(MAKE_DIRECTORY ${OUT}/${size})
  execute_process(COMMAND ${CONVERT} ${OUT}/head.ppm ${OUT}/head.pgm -alpha off -compose CopyOpacity -composite -compose Over
      -trim +repage -background none -gravity center -extent 512x512 -resize ${size}x${size}
      -strip PNG32:${OUT}/${size}/parlimo.png
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ImageMagick could not write the ${size} pixel icon")
  endif()
endforeach()
