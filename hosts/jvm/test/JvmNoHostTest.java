import com.tovimeko.talvorinda.TalvorindaRenderer;

/**
 * Runs the library in a JVM that has no host class: every host call finds nothing, and the
 * library must go on without a crash or a Java exception left pending.
 */
public final class JvmNoHostTest {
    public static void main(String[] args) {
        System.load(args[0]);
        int w = 1024, h = 768;
        TalvorindaRenderer.nativeInit(w, h);
        TalvorindaRenderer.frames(2);
        TalvorindaRenderer.tap(h / 40f, h / 40f);         // config: openUrlJNI finds nothing
        TalvorindaRenderer.tap(h / 40f, h - h / 40f);     // corner picture: likewise
        TalvorindaRenderer.frames(2);
        TalvorindaRenderer.tap(w / 2f, h / 2f);           // opens page 1
        TalvorindaRenderer.frames(90);
        // Any pending exception would surface at the next Java call.
        StringBuilder sb = new StringBuilder("still running");
        System.out.println(sb);
        System.out.println("1 passed, 0 failed");
    }
}
