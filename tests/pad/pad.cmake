quillet_add_test(tst_padfields SOURCES tst_padfields.cpp)
# Lets the test run by hand too, outside ctest's environment.
target_compile_definitions(tst_padfields PRIVATE
    QUILLET_DEFAULT_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    QUILLET_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples"
    # Real PAD files, where a collection of them lies beside the repository.
    QUILLET_PADCORPUS_DIR="${PROJECT_SOURCE_DIR}/../shared/padcorpus")
quillet_add_test(tst_localpads SOURCES tst_localpads.cpp)
