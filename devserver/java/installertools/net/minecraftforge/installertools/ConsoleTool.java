package net.minecraftforge.installertools;

import com.quillmar.fakeforge.ToolArgs;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

/**
 * The stand-in's installer tools. MCP_DATA copies config/<key>.tsrg out of the MCP zip,
 * DOWNLOAD_MOJMAPS writes made-up mappings (the real task downloads Mojang's), MERGE_MAPPING
 * joins the two; the server-side tasks refuse to run.
 */
public final class ConsoleTool {
    private ConsoleTool() {}

    public static void main(String[] args) {
        ToolArgs.main("installertools", args, ConsoleTool::run);
    }

    private static void run(ToolArgs args) throws Exception {
        String task = args.get("--task");
        switch (task) {
            case "MCP_DATA":
                try (ZipFile zip = new ZipFile(args.input("--input").toFile())) {
                    ZipEntry entry = zip.getEntry("config/" + args.get("--key") + ".tsrg");
                    if (entry == null)
                        throw new IllegalArgumentException("no mappings for " + args.get("--key"));
                    ToolArgs.write(Paths.get(args.get("--output")), zip.getInputStream(entry).readAllBytes());
                }
                break;
            case "DOWNLOAD_MOJMAPS":
                String text = "# stand-in Mojang mappings\nversion " + args.get("--version") + "\nside "
                        + args.get("--side") + "\n";
                ToolArgs.write(Paths.get(args.get("--output")), text.getBytes(StandardCharsets.UTF_8));
                break;
            case "MERGE_MAPPING":
                byte[] left = Files.readAllBytes(args.input("--left"));
                byte[] right = Files.readAllBytes(args.input("--right"));
                ToolArgs.write(Paths.get(args.get("--output")), ToolArgs.concat(left, right));
                break;
            default:
                throw new IllegalArgumentException("task " + task + " is not for the client");
        }
        System.out.println("Task " + task + " done");
    }
}
