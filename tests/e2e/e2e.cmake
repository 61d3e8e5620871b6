# End-to-end tests: the real quillet binary on a virtual X display of its own (Xvfb with
# openbox), driven with xdotool and read back with xclip, xprop and screenshots. Each
# script gets the binary, scripts/lib.sh and the fixture folder.
find_program(QUILLET_BASH bash REQUIRED)

set(QUILLET_E2E_TESTS
    e2e_padbar
    e2e_clipboardbar
    e2e_placement
    e2e_commands
    e2e_settings_durability
)

foreach(test ${QUILLET_E2E_TESTS})
    add_test(NAME ${test}
        COMMAND ${QUILLET_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/${test}.sh
            $<TARGET_FILE:quillet> ${PROJECT_SOURCE_DIR}/scripts/lib.sh
            ${PROJECT_SOURCE_DIR}/tests/data/e2e)
    # They move the mouse, time double-clicks and start a sanitized program: one at a time,
    # so that they never wait on a busy machine.
    set_tests_properties(${test} PROPERTIES
        LABELS e2e
        TIMEOUT 240
        RUN_SERIAL TRUE
        ENVIRONMENT "E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
endforeach()
