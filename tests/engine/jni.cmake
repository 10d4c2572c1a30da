add_executable(eng_jni_test ${CMAKE_CURRENT_LIST_DIR}/jni_test.cpp)
target_link_libraries(eng_jni_test PRIVATE eng_jni GTest::gtest_main)
gtest_discover_tests(eng_jni_test PROPERTIES LABELS engine)

# The same calls under a real VM, with a small Java class compiled at build time. Only this test
# executable links libjvm; the library itself never does. A cross build cannot run the JVM it has.
find_package(Java COMPONENTS Development)
if(Java_JAVAC_EXECUTABLE AND JAVA_JVM_LIBRARY AND NOT CMAKE_CROSSCOMPILING)
  set(jni_probe_source ${CMAKE_CURRENT_LIST_DIR}/jni_test_probe.java)
  set(jni_probe_classes ${CMAKE_CURRENT_BINARY_DIR}/jni_probe_classes)
  add_custom_command(
    OUTPUT ${jni_probe_classes}/enginetest/JniProbe.class
    COMMAND ${Java_JAVAC_EXECUTABLE} -d ${jni_probe_classes} ${jni_probe_source}
    DEPENDS ${jni_probe_source}
    COMMENT "Compiling the JNI test's Java class")
  add_custom_target(eng_jni_probe_classes DEPENDS ${jni_probe_classes}/enginetest/JniProbe.class)

  add_executable(eng_jni_jvm_test ${CMAKE_CURRENT_LIST_DIR}/jni_test_jvm.cpp)
  add_dependencies(eng_jni_jvm_test eng_jni_probe_classes)
  target_compile_definitions(eng_jni_jvm_test PRIVATE JNI_PROBE_CLASSPATH="${jni_probe_classes}")
  target_link_libraries(eng_jni_jvm_test PRIVATE eng_jni ${JAVA_JVM_LIBRARY} GTest::gtest_main)
  gtest_discover_tests(eng_jni_jvm_test PROPERTIES LABELS engine)
endif()
