package com.tovimeko.talvorinda;

import java.util.ArrayList;
import java.util.List;

/** The desktop stand-in for the host activity: it records every call the library makes. */
public final class Talvorinda {
    public static final List<String> calls = new ArrayList<>();

    private Talvorinda() {}

    public static void fullScreenJNI() {
        calls.add("fullScreenJNI()");
    }

    public static void openUrlJNI(int language, int linkCode) {
        calls.add("openUrlJNI(" + language + ", " + linkCode + ")");
    }

    public static void displayInterstitialCloseJNI() {
        calls.add("displayInterstitialCloseJNI()");
    }
}
