package cpw.mods.bootstraplauncher;

import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/**
 * The stand-in's Forge entry point. Like the real one it relies on what the installer left in
 * the libraries folder and on the launched version's jar being named in -DignoreList; it
 * checks both, then starts the game.
 */
public final class BootstrapLauncher {
    private BootstrapLauncher() {}

    public static void main(String[] args) throws Exception {
        List<String> problems = new ArrayList<>();
        String libraries = System.getProperty("libraryDirectory", "");
        String mc = option(args, "--fml.mcVersion");
        String forge = option(args, "--fml.forgeVersion");
        String mcp = option(args, "--fml.mcpVersion");
        Path patched = Paths.get(libraries, "net", "minecraftforge", "forge", mc + "-" + forge,
                "forge-" + mc + "-" + forge + "-client.jar");
        Path extra = Paths.get(libraries, "net", "minecraft", "client", mc + "-" + mcp,
                "client-" + mc + "-" + mcp + "-extra.jar");
        for (Path needed : new Path[] {patched, extra})
            if (!Files.isRegularFile(needed))
                problems.add("missing " + needed);

        String[] ignored = System.getProperty("ignoreList", "").split(",");
        String versionJar = ignored[ignored.length - 1];
        boolean found = false;
        for (String entry : System.getProperty("java.class.path", "").split(File.pathSeparator))
            found |= Paths.get(entry).getFileName().toString().equals(versionJar);
        if (!found)
            problems.add("no " + versionJar + " on the classpath");

        if (!problems.isEmpty()) {
            System.err.println("Fake Forge can't start: " + String.join("; ", problems));
            System.exit(3);
        }
        System.setProperty("fakegame.forge", "Fake Forge " + forge + " found " + patched.getFileName());
        Class.forName("net.minecraft.client.main.Main").getMethod("main", String[].class).invoke(null, (Object) args);
    }

    private static String option(String[] args, String name) {
        for (int i = 0; i + 1 < args.length; i++)
            if (args[i].equals(name))
                return args[i + 1];
        return "";
    }
}
