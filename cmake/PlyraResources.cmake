# A Qt resource collection whose pictures are drawn as SVG text:
#   plyra_add_resources(<target> <file.qrc>)
# Each entry of the .qrc that ends in ".png" names a picture that is rendered at build time
# from the drawing beside the .qrc with the same path and ".svg" (SvgToPng, tools/SvgToPng);
# an entry that ends in ".gif" is rendered from its drawing as an animation of it turning once
# around its centre, and one that ends in ".ico" as an icon holding the drawing at six sizes
# from 16 to 256 pixels; every other entry is taken as it stands. The collection is compiled into
# <target> under the .qrc's base name, so it registers when <target> is loaded and
# Q_INIT_RESOURCE(<base name>) inside <target> registers it again. The .qrc itself is not a
# source of <target>: the target's automatic rcc would look for the pictures beside it.
function(plyra_add_resources target qrc)
  cmake_path(ABSOLUTE_PATH qrc BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
  cmake_path(GET qrc PARENT_PATH source_dir)
  cmake_path(GET qrc STEM name)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_resources)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qrc})

  file(READ ${qrc} text)
  string(REGEX MATCHALL "<file[^>]*>[^<]+</file>" entries "${text}")
  set(render_arguments "")
  set(outputs "")
  set(drawings "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "<file[^>]*>([^<]+)</file>" "\\1" path "${entry}")
    string(STRIP "${path}" path)
    if(path MATCHES "\\.(png|gif|ico)$")
      string(REGEX REPLACE "\\.(png|gif|ico)$" ".svg" drawing "${path}")
      if(NOT EXISTS ${source_dir}/${drawing})
        message(FATAL_ERROR "${qrc}: ${path} has no drawing ${drawing} beside it")
      endif()
      list(APPEND render_arguments ${source_dir}/${drawing} ${out_dir}/${path})
      list(APPEND drawings ${source_dir}/${drawing})
      list(APPEND outputs ${out_dir}/${path})
      cmake_path(GET path PARENT_PATH sub)
      file(MAKE_DIRECTORY ${out_dir}/${sub})
    else()
      configure_file(${source_dir}/${path} ${out_dir}/${path} COPYONLY)
    endif()
  endforeach()
  configure_file(${qrc} ${out_dir}/${name}.qrc COPYONLY)

  if(outputs)
    add_custom_command(OUTPUT ${outputs}
      COMMAND $<TARGET_FILE:SvgToPng> ${render_arguments}
      DEPENDS SvgToPng ${drawings}
      COMMENT "Rendering the pictures of ${name}"
      VERBATIM)
  endif()
  set(cpp ${out_dir}/qrc_${name}.cpp)
  add_custom_command(OUTPUT ${cpp}
    COMMAND Qt5::rcc --name ${name} --output ${cpp} ${out_dir}/${name}.qrc
    DEPENDS ${outputs} ${out_dir}/${name}.qrc
    COMMENT "Compiling the resource collection ${name}"
    VERBATIM)
  set_source_files_properties(${cpp} PROPERTIES GENERATED ON SKIP_AUTOGEN ON)
  target_sources(${target} PRIVATE ${cpp})
endfunction()
