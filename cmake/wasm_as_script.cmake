# cmake -DINPUT=orvel.wasm -DOUTPUT=orvel-module.js -P wasm_as_script.cmake: the module as a classic script that
# sets ORVEL_WASM to its bytes in base64, which a page opened from file:// can load where it may fetch nothing.
execute_process(COMMAND base64 -w0 ${INPUT} OUTPUT_VARIABLE encoded COMMAND_ERROR_IS_FATAL ANY)
file(WRITE ${OUTPUT} "var ORVEL_WASM = \"${encoded}\";\n")
