# cmake -DFROM=build-wasm/web -DTO=share/orvel/website -P copy_page_module.cmake: the converter page's module and
# its whole script (the engine ahead of the page's own part, which website/ holds alone) beside the manual when
# the WebAssembly build made them (scripts/setup --wasm), so that the manual's link to the page works in the build
# tree and the installed tree; without them the page says that the module is missing.
foreach(file IN ITEMS orvel-module.js convert.js)
  if(EXISTS ${FROM}/${file})
    file(COPY ${FROM}/${file} DESTINATION ${TO})
  endif()
endforeach()
