import com.tovimeko.talvorinda.TalvorindaRenderer;
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

/**
 * A host that gets things wrong: it draws before the first nativeInit and without any GL context,
 * and pulls sound into no array, a short one, for no frames or at rates no device has. The library
 * must neither crash nor write outside the array, and must say what was wrong in one log line.
 *
 * The calls run in a child JVM (nativeInit happens once per process, and the log lines go to the
 * process's stderr), which prints a marker before each; this parent reads the child's output.
 * Arguments: libtalvorinda.so.
 */
public final class JvmBadInputTest {
    static final int RATE = 44100, SENTINEL = 12345;
    static final String MARK = "--- call: ", LOGGED = " (logged)";

    public static void main(String[] args) throws IOException, InterruptedException {
        if (args.length > 1 && args[1].equals("child")) {
            child(args[0]);
            return;
        }
        Checks checks = new Checks();
        String java = ProcessHandle.current().info().command().orElse("java");
        Process p = new ProcessBuilder(java, "-Xcheck:jni", "-cp", System.getProperty("java.class.path"),
                "JvmBadInputTest", args[0], "child").redirectErrorStream(true).start();
        List<String> lines = new ArrayList<>();
        try (BufferedReader r = new BufferedReader(new InputStreamReader(p.getInputStream(), StandardCharsets.UTF_8))) {
            for (String line; (line = r.readLine()) != null;) {
                System.out.println("  | " + line);
                lines.add(line);
            }
        }
        int status = p.waitFor();
        checks.expect(status == 0, "the child JVM ends normally: exit status " + status);

        // Each bad call is followed, before the next marker, by the library's own log line, and the
        // child's verdict on what the call wrote.
        for (int i = 0; i < lines.size(); i++) {
            if (!lines.get(i).startsWith(MARK)) continue;
            String call = lines.get(i).substring(MARK.length());
            boolean logged = false;
            String wrote = null;
            for (int j = i + 1; j < lines.size() && !lines.get(j).startsWith(MARK); j++) {
                logged |= lines.get(j).startsWith("[talvorinda");
                if (lines.get(j).startsWith("wrote ")) wrote = lines.get(j);
            }
            if (call.endsWith(LOGGED)) {
                call = call.substring(0, call.length() - LOGGED.length());
                checks.expect(logged, call + " is logged");
            }
            if (wrote != null) checks.expect(wrote.endsWith(": in bounds"), call + ": " + wrote);
        }
        checks.expect(lines.contains("child done"), "the child ran every call");
        checks.expect(lines.stream().noneMatch(l -> l.contains("in native method")),
                "-Xcheck:jni found nothing wrong in the library's natives");
        checks.finish();
    }

    static void child(String library) {
        System.load(library);
        mark("nativeRender before any nativeInit", false);
        TalvorindaRenderer.nativeRender(1.0 / 60);
        mark("nativeAudioRender before any nativeInit", false);
        pull(new short[2 * 512], 512, RATE, true);
        // No GL context is current on this thread at all.
        mark("nativeInit without a GL context", false);
        TalvorindaRenderer.nativeInit(640, 400);
        mark("nativeRender without a GL context", false);
        TalvorindaRenderer.frames(30);
        TalvorindaRenderer.tap(320, 200);  // opens page 1, so there is narration to mix
        TalvorindaRenderer.frames(30);

        mark("nativeAudioRender into null", true);
        int written = TalvorindaRenderer.nativeAudioRender(null, 512, RATE);
        System.out.println("wrote " + written + " frames" + (written == 0 ? ": in bounds" : ": a wrong count"));
        mark("nativeAudioRender of 512 frames into an array of 100 samples", true);
        pull(new short[100], 512, RATE, false);
        mark("nativeAudioRender of 0 frames", true);
        pull(new short[2 * 64], 0, RATE, false);
        mark("nativeAudioRender of -5 frames", true);
        pull(new short[2 * 64], -5, RATE, false);
        for (int rate : new int[] {0, -44100, 3, 10_000_000}) {
            mark("nativeAudioRender at " + rate + " Hz", true);
            pull(new short[2 * 512], 256, rate, false);
        }
        mark("nativeAudioRender after them all", false);
        pull(new short[2 * 512], 512, RATE, true);
        System.out.println("child done");
    }

    static void mark(String call, boolean logged) {
        System.out.println(MARK + call + (logged ? LOGGED : ""));
    }

    /**
     * Pulls into `out`, filled with a sentinel, and says whether the library wrote only within the
     * frames it returned, which are no more than were asked for and the array holds (and, for a
     * sound call, all that were asked for).
     */
    static void pull(short[] out, int frames, int rate, boolean whole) {
        java.util.Arrays.fill(out, (short) SENTINEL);
        int written = TalvorindaRenderer.nativeAudioRender(out, frames, rate);
        int limit = Math.min(Math.max(frames, 0), out.length / 2);
        boolean ok = written >= 0 && written <= limit && (!whole || written == frames);
        for (int i = Math.max(written, 0) * 2; ok && i < out.length; i++) ok = out[i] == SENTINEL;
        System.out.println("wrote " + written + " frames" + (ok ? ": in bounds" : ": out of bounds or a wrong count"));
    }
}
