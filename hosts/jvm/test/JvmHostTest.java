import com.tovimeko.talvorinda.Talvorinda;
import com.tovimeko.talvorinda.TalvorindaRenderer;
import java.util.List;

/**
 * Loads the real library into a real JVM, drives it through its natives, and checks what it called
 * back on the host class: the title screen's full-screen request and its two outside links.
 */
public final class JvmHostTest {
    static final int W = 1280, H = 800;
    static int failures = 0;

    static void expect(boolean ok, String what) {
        System.out.println((ok ? "ok   " : "FAIL ") + what);
        if (!ok) failures++;
    }

    public static void main(String[] args) {
        System.load(args[0]);
        TalvorindaRenderer.nativeInit(W, H);
        TalvorindaRenderer.frames(2);
        List<String> calls = Talvorinda.calls;
        expect(calls.equals(List.of("fullScreenJNI()")), "title screen asks for full screen once: " + calls);

        // The config button hangs from the top-left corner.
        TalvorindaRenderer.tap(H / 40f, H / 40f);
        TalvorindaRenderer.frames(1);
        expect(calls.size() == 2 && calls.get(1).equals("openUrlJNI(0, 0)"), "config button opens link 0: " + calls);

        // The corner picture stands in the lower-left corner.
        TalvorindaRenderer.tap(H / 40f, H - H / 40f);
        TalvorindaRenderer.frames(1);
        expect(calls.size() == 3 && calls.get(2).equals("openUrlJNI(0, 3)"), "corner picture opens link 3: " + calls);

        // A second surface reloads GL state only: no second title screen, no new host call.
        TalvorindaRenderer.nativeInit(W, H);
        TalvorindaRenderer.frames(2);
        expect(calls.size() == 3, "a second nativeInit builds nothing: " + calls);

        TalvorindaRenderer.nativeOnPause();
        TalvorindaRenderer.nativeOnResume();
        TalvorindaRenderer.frames(1);

        // The reading options' natives are bound (a missing one throws UnsatisfiedLinkError).
        TalvorindaRenderer.nativeSetReadAlong(true);
        TalvorindaRenderer.nativeSetAutoTurn(5.0);
        TalvorindaRenderer.nativeSetAutoTurn(-1.0);
        TalvorindaRenderer.nativeSetReadAlong(false);
        TalvorindaRenderer.frames(1);
        System.out.println(failures == 0 ? "1 passed, 0 failed" : "0 passed, 1 failed");
        System.exit(failures == 0 ? 0 : 1);
    }
}
