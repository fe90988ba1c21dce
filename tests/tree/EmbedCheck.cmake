# Configures and builds tests/tree/embed, a project that adds the tree with add_subdirectory
# and links the screen library, then runs its program.
#   cmake -DTREE=<tree> -DWORK=<scratch folder> -DGENERATOR=<generator> -P EmbedCheck.cmake
foreach(v TREE WORK GENERATOR)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "EmbedCheck.cmake needs -D${v}=...")
  endif()
endforeach()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

run("Configuring the embedding project"
    ${CMAKE_COMMAND} -S ${TREE}/tests/tree/embed -B ${WORK} -G ${GENERATOR} -DPLYRA_TREE=${TREE}
    -DCMAKE_BUILD_TYPE=Release)
run("Building the embedding program" ${CMAKE_COMMAND} --build ${WORK} --target EmbeddingProgram)
run("Running the embedding program" ${WORK}/EmbeddingProgram)
message(STATUS "The embedding program printed: ${output}")
