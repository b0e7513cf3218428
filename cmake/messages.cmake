# mpc_messages: the codes of every layer and one catalogue per language that renders them (libmpc_messages.a,
# installed as Orvel::mpc_messages). The bottom layer: every library may include it, and it includes none of them.
add_library(mpc_messages STATIC
  src/mpc_messages/catalogue.cpp
  src/mpc_messages/de.cpp
  src/mpc_messages/en.cpp
  src/mpc_messages/names.cpp
)
orvel_public_headers(mpc_messages)
target_include_directories(mpc_messages PRIVATE src/mpc_messages)
target_compile_features(mpc_messages PUBLIC cxx_std_23)
target_link_libraries(mpc_messages PRIVATE $<BUILD_INTERFACE:orvel_warnings>)
