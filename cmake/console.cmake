# mpc_cli: the console front end (options, runs, messages), and orvel-cli, the program around it.
add_library(mpc_cli STATIC
  src/mpc_cli/cli.cpp
  src/mpc_cli/options.cpp
)
orvel_public_headers(mpc_cli)
target_link_libraries(mpc_cli PUBLIC mpc_io PRIVATE orvel_warnings)

add_executable(orvel-cli src/mpc_cli/main.cpp)
target_link_libraries(orvel-cli PRIVATE mpc_cli orvel_warnings)
